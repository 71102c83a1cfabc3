import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// The review of a read conversation file before it is saved: its sources, the first three
// sessions and how many more.
ColumnLayout {
    id: review

    required property var model
    readonly property var preview: model.review

    spacing: 20

    ColumnLayout {
        spacing: 7

        Text {
            text: Localized.text("确认导入对话")
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: LuneTheme.text
        }

        Text {
            Layout.fillWidth: true
            text: review.preview.filename
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.secondary
        }
    }

    RowLayout {
        Layout.fillWidth: true

        Text {
            objectName: "reviewSources"
            Layout.fillWidth: true
            text: review.preview.sources
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            font.weight: Font.Medium
            color: LuneTheme.text
        }

        Text {
            text: review.preview.count
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: LuneTheme.text
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight + 32
        radius: 12
        color: LuneTheme.surface

        ColumnLayout {
            id: rows

            anchors.fill: parent
            anchors.margins: 16
            spacing: 12

            // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
            Column {
                id: sessionRows

                Layout.fillWidth: true
                visible: sessionRepeater.count > 0
                spacing: rows.spacing

                Repeater {
                    id: sessionRepeater

                    model: review.preview.rows

                    RowLayout {
                        id: sessionRow

                        required property var modelData

                        // Guarded: a row being destroyed has no parent.
                        width: parent?.width ?? 0
                        spacing: 12

                        Text {
                            text: sessionRow.modelData.position
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            color: LuneTheme.secondary
                        }

                        Text {
                            Layout.fillWidth: true
                            text: sessionRow.modelData.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 14
                            color: LuneTheme.text
                        }
                    }
                }
            }

            Text {
                visible: text !== ""
                text: review.preview.more
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }
    }

    Text {
        Layout.fillWidth: true
        text: Localized.text("保存到本机并切换到“我的记录”。这里只导入文件，不连接账户或启动 Agent。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.secondary
    }

    Text {
        objectName: "saveError"
        Layout.fillWidth: true
        visible: text !== ""
        text: review.model.saveError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.amber
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        Item {
            Layout.fillWidth: true
        }

        LuneButton {
            text: Localized.text("取消")
            onClicked: review.model.cancelReview()
        }

        LuneButton {
            objectName: "confirmImport"
            prominent: true
            text: Localized.text("确认导入")
            enabled: review.preview.canConfirm === true
            onClicked: review.model.confirm()
        }
    }
}
