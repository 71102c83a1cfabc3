pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Tools

// The sheet that edits one terminal workspace: its name and one to six directories, each with
// an optional command. The service decides what may be saved.
ToolSheet {
    id: editor

    required property LuneSavedViewsPage page

    objectName: "workspaceEditor"
    announcedTitle: Localized.text("保存终端工作区")
    shown: editor.page.editorOpen
    onClosed: if (editor.page.editorOpen) editor.page.cancelEditor()
    width: 600

    ColumnLayout {
        width: editor.availableWidth
        spacing: 14

        Text {
            text: Localized.text("保存终端工作区")
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: LuneTheme.text
            textFormat: Text.PlainText
        }
        LuneTextField {
            objectName: "workspaceName"
            Layout.fillWidth: true
            // As wide as the directory fields below, beside their scroll bar when it shows.
            Layout.rightMargin: paneScroll.barRoom
            placeholderText: Localized.text("名称")
            text: editor.page.editorName
            onTextEdited: editor.page.editorName = text
        }
        ScrollView {
            id: paneScroll

            // Room kept for the scroll bar, only while it shows.
            readonly property real barRoom: ScrollBar.vertical.size < 1 ? 14 : 0

            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(300, panes.implicitHeight)
            ScrollBar.vertical.policy: ScrollBar.vertical.size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            clip: true
            // The style's bars, named as properties: a child would join the view's content.
            readonly property ScrollBarName verticalBarName: ScrollBarName {
                view: paneScroll
            }
            readonly property ScrollBarName horizontalBarName: ScrollBarName {
                view: paneScroll
                horizontal: true
            }

            // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
            Column {
                id: panes
                width: paneScroll.availableWidth - paneScroll.barRoom
                spacing: 8

                Repeater {
                    model: editor.page.editorPanes
                    delegate: ColumnLayout {
                        id: pane
                        required property int index
                        required property string directory
                        required property string command
                        readonly property LuneSavedViewsPage page: editor.page
                        width: panes.width
                        spacing: 8

                        LuneTextField {
                            objectName: "paneDirectory-" + pane.index
                            Layout.fillWidth: true
                            placeholderText: Localized.text("绝对工作目录")
                            text: pane.directory
                            onTextEdited: pane.page.setPaneDirectory(pane.index, text)
                        }
                        LuneTextField {
                            objectName: "paneCommand-" + pane.index
                            Layout.fillWidth: true
                            placeholderText: Localized.text("可选命令（打开时执行）")
                            text: pane.command
                            font.family: "monospace"
                            onTextEdited: pane.page.setPaneCommand(pane.index, text)
                        }
                        LuneButton {
                            objectName: "removePane"
                            enabled: pane.page.canRemovePane
                            text: Localized.text("移除此目录")
                            onClicked: pane.page.removePane(pane.index)
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 0.7
                            color: Qt.alpha(LuneTheme.muted, 0.35)
                        }
                    }
                }
            }
        }
        LuneButton {
            objectName: "addPane"
            enabled: editor.page.canAddPane
            text: Localized.text("添加目录")
            onClicked: editor.page.addPane()
        }
        Text {
            visible: editor.page.errorText.length > 0
            Layout.fillWidth: true
            text: editor.page.errorText
            font.pixelSize: 13
            color: "#d9443a"
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            LuneButton {
                text: Localized.text("取消")
                onClicked: editor.page.cancelEditor()
            }
            LuneButton {
                objectName: "saveWorkspace"
                prominent: true
                text: Localized.text("保存")
                onClicked: editor.page.saveEditor()
            }
        }
    }
}
