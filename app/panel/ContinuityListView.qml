pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The opened panel's short inbox: due records, then idle projects, three rows at most.
ColumnLayout {
    id: continuity

    required property CompactPanelModel panel

    spacing: 4

    ContinuityListModel {
        id: inbox

        panel: continuity.panel
    }

    ColumnLayout {
        objectName: "continuityError"
        Layout.fillWidth: true
        Layout.preferredWidth: continuity.width
        Layout.margins: 14
        visible: inbox.header === "storageError"
        spacing: 8

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6

            LuneSymbol {
                Layout.preferredWidth: 15
                Layout.preferredHeight: 15
                name: "exclamationmark.circle"
                color: LuneTheme.amber
            }
            Text {
                text: Localized.text("提醒状态暂不可用")
                textFormat: Text.PlainText
                color: LuneTheme.amber
                font.pixelSize: 15
                font.weight: Font.Medium
            }
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Localized.text("原进度记录仍保留，请重新读取提醒状态")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: LuneTheme.secondary
            font.pixelSize: 12
        }
        PanelActionButton {
            Layout.alignment: Qt.AlignHCenter
            primary: true
            text: Localized.text("打开工作台修复")
            onClicked: inbox.openContinuityPage()
        }
    }

    ColumnLayout {
        objectName: "continuityEmpty"
        Layout.fillWidth: true
        // Filling alone left this nested layout at its own width, against the left edge.
        Layout.preferredWidth: continuity.width
        Layout.margins: 25
        visible: inbox.header === "empty"
        spacing: 8

        LuneSymbol {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            name: "bookmark"
            color: LuneTheme.text
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Localized.text("现在没有待回看的事")
            textFormat: Text.PlainText
            color: LuneTheme.text
            font.pixelSize: 15
            font.weight: Font.Medium
        }
        PanelActionButton {
            Layout.alignment: Qt.AlignHCenter
            text: Localized.text("查看接着做")
            help: Localized.text("提醒遵循你的安静时段与稍后提醒设置")
            onClicked: inbox.openContinuityPage()
        }
    }

    // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
    Column {
        id: inboxRows

        Layout.fillWidth: true
        visible: rowRepeater.count > 0
        spacing: continuity.spacing

        Repeater {
            id: rowRepeater

            model: inbox.rows

            delegate: PanelRowButton {
                id: row

                required property panelContinuityRow modelData

                objectName: "continuityRow-" + modelData.id
                Accessible.name: row.modelData.title
                Accessible.description: row.modelData.detail
                width: inboxRows.width
                height: 64 + topPadding + bottomPadding
                onClicked: inbox.openRow(modelData.id, modelData.isRecord)

                // The stack is centred in the row's fixed height; a record without progress text
                // leaves no empty line under its title.
                contentItem: Item {
                    ColumnLayout {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        spacing: 7

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6

                            LuneSymbol {
                                Layout.preferredWidth: 11
                                Layout.preferredHeight: 11
                                name: row.modelData.isRecord ? "bookmark" : "folder"
                                color: LuneTheme.secondary
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: LuneTheme.text
                                font.pixelSize: 14
                                font.weight: Font.Medium
                            }
                            Text {
                                text: row.modelData.trailing
                                textFormat: Text.PlainText
                                color: LuneTheme.amber
                                font.pixelSize: 11
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: row.modelData.detail
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            maximumLineCount: row.modelData.isRecord ? 2 : 1
                            lineHeight: 1.2
                            color: LuneTheme.secondary
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }

    AbstractButton {
        objectName: "continuityFooter"
        Accessible.name: inbox.footerText
        Layout.alignment: Qt.AlignHCenter
        visible: inbox.footerText !== ""
        topPadding: 6
        onClicked: inbox.openFooter()

        contentItem: Text {
            text: inbox.footerText
            textFormat: Text.PlainText
            color: LuneTheme.secondary
            font.pixelSize: 12
        }
    }
}
