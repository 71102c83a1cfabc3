import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Conversations

// The followed conversation file: its state, times and actions, and the review sheet of a
// pending preview.
Rectangle {
    id: view

    required property SelectedConversationFileModel model
    readonly property var card: model.card

    implicitWidth: 520
    implicitHeight: content.implicitHeight + 32
    radius: 12
    color: LuneTheme.surface
    border.width: 0.7
    border.color: LuneTheme.line

    function tint(name) {
        return name === "amber" ? LuneTheme.amber : LuneTheme.secondary
    }

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            // A sheet of paper; lines of text on it while a file is followed.
            Rectangle {
                implicitWidth: 16
                implicitHeight: 20
                radius: 2
                color: "transparent"
                border.width: 1.5
                border.color: LuneTheme.accent

                Column {
                    visible: view.card.following
                    anchors.centerIn: parent
                    spacing: 3
                    Repeater {
                        model: 3
                        Rectangle { width: 8; height: 1.5; color: LuneTheme.accent }
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    Layout.fillWidth: true
                    text: Localized.text("所选对话文件")
                    color: LuneTheme.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: view.card.statusTitle
                    color: view.tint(view.card.statusColor)
                    font.pixelSize: 13
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
            BusyIndicator {
                visible: view.model.running
                running: visible
                implicitWidth: 20
                implicitHeight: 20
                Accessible.name: Localized.text("正在读取文件")
            }
            Text {
                visible: view.card.following
                text: Localized.text("我的记录")
                color: LuneTheme.secondary
                font.pixelSize: 12
                textFormat: Text.PlainText
            }
        }

        ColumnLayout {
            visible: view.card.following
            Layout.fillWidth: true
            spacing: 10

            TextEdit {
                Layout.fillWidth: true
                text: view.card.sourceLine
                readOnly: true
                selectByMouse: true
                color: LuneTheme.text
                font.pixelSize: 13
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: view.card.statusDetail
                color: view.tint(view.card.statusColor)
                font.pixelSize: 12
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                visible: view.card.showsDemoNote
                text: Localized.text("文件属于“我的记录”，工作台仍显示示例。")
                color: LuneTheme.secondary
                font.pixelSize: 12
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                GridLayout {
                    columns: 2
                    columnSpacing: 0
                    rowSpacing: 2

                    Text {
                        text: Localized.text("上次检查：")
                        color: LuneTheme.secondary
                        font.pixelSize: 12
                        textFormat: Text.PlainText
                    }
                    Text {
                        text: view.card.lastChecked
                        color: LuneTheme.secondary
                        font.pixelSize: 12
                        textFormat: Text.PlainText
                        PlainToolTip {
                            shown: view.card.lastCheckedTip !== "" && checkedHover.hovered
                            text: view.card.lastCheckedTip
                        }
                        HoverHandler { id: checkedHover }
                    }
                    Text {
                        text: Localized.text("保存时间：")
                        color: LuneTheme.secondary
                        font.pixelSize: 12
                        textFormat: Text.PlainText
                    }
                    Text {
                        text: view.card.lastSaved
                        color: LuneTheme.secondary
                        font.pixelSize: 12
                        textFormat: Text.PlainText
                        PlainToolTip {
                            shown: view.card.lastSavedTip !== "" && savedHover.hovered
                            text: view.card.lastSavedTip
                        }
                        HoverHandler { id: savedHover }
                    }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                LuneButton {
                    text: view.card.offersPreviewAgain ? Localized.text("重新预览") : Localized.text("刷新")
                    prominent: view.card.offersPreviewAgain
                    enabled: view.card.primaryEnabled
                    onClicked: view.card.offersPreviewAgain ? view.model.previewAgain() : view.model.refresh()
                }
                LuneButton {
                    id: disconnectButton
                    text: Localized.text("断开")
                    PlainToolTip {
                        shown: disconnectButton.hovered
                        text: Localized.text("断开文件读取，保留已保存的对话与进度记录")
                    }
                    onClicked: view.model.disconnectFile()
                }
            }
        }

        ColumnLayout {
            visible: !view.card.following
            Layout.fillWidth: true
            spacing: 10

            Text {
                Layout.fillWidth: true
                text: view.card.emptyText
                color: LuneTheme.secondary
                font.pixelSize: 13
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            LuneButton {
                visible: view.card.offersCancelReading
                text: Localized.text("取消读取")
                onClicked: view.model.cancelReading()
            }
        }

        Rectangle {
            visible: view.card.hasSelectionError
            Layout.fillWidth: true
            implicitHeight: errorColumn.implicitHeight + 24
            radius: 8
            color: Qt.rgba(LuneTheme.amber.r, LuneTheme.amber.g, LuneTheme.amber.b, 0.055)
            Accessible.role: Accessible.StaticText
            Accessible.name: [view.card.selectionErrorTitle, view.card.selectionErrorFile,
                              view.card.selectionErrorText, view.card.stillSelected].join(" ")

            ColumnLayout {
                id: errorColumn

                anchors.fill: parent
                anchors.margins: 12
                spacing: 6

                Text {
                    Layout.fillWidth: true
                    text: view.card.selectionErrorTitle
                    color: LuneTheme.amber
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                TextEdit {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: view.card.selectionErrorFile
                    readOnly: true
                    selectByMouse: true
                    color: LuneTheme.amber
                    font.pixelSize: 12
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: view.card.selectionErrorText
                    color: LuneTheme.amber
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: view.card.stillSelected
                    color: LuneTheme.amber
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    // The sheet follows the pending preview; a closed popup drops any binding of its own.
    function syncSheet() {
        if (view.model.reviewKey !== "")
            sheet.open()
        else
            sheet.close()
    }

    Connections {
        target: view.model
        function onChanged() { view.syncSheet() }
    }
    Component.onCompleted: syncSheet()

    Popup {
        id: sheet

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        padding: 0
        // Dismissed by the user (Escape): the running read and the preview go.
        onClosed: if (view.model.reviewKey !== "") view.model.cancelReading()

        background: Rectangle {
            color: LuneTheme.background
            radius: 12
        }
        // Held here, not among the content the review replaces.
        readonly property PopupName accessibleTitle: PopupName {
            popup: sheet
            title: view.model.review.title ?? ""
        }

        contentItem: SelectedConversationFileReview {
            model: view.model
        }
    }
}
