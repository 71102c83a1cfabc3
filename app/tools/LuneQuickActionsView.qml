pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Tools

// The quick commands page: saved commands with run, stop, edit, delete and restore, and under
// each its latest run's status and output.
LuneScrollView {
    id: root

    required property LuneQuickActionsPage page

    // The page's margins scroll with it, the bottom one included.
    contentHeight: commands.implicitHeight + 48

    ColumnLayout {
        id: commands

        width: root.contentWidth - 48
        x: 24
        y: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: Localized.text("快捷命令")
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            ToolSymbolButton {
                objectName: "addCommand"
                symbol: "plus"
                text: Localized.text("新增命令")
                onClicked: root.page.add()
            }
        }

        Text {
            Layout.fillWidth: true
            text: Localized.text("保存后不会自动运行。点击运行时，以登录 shell 在指定目录执行；不支持交互输入，同组后台子进程随本次命令结束停止。")
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        ColumnLayout {
            visible: root.page.errorText.length > 0
            Layout.fillWidth: true
            spacing: 6

            TextEdit {
                Layout.fillWidth: true
                text: root.page.errorText
                readOnly: true
                selectByMouse: true
                font.pixelSize: 13
                color: "#d9443a"
                wrapMode: Text.Wrap
                textFormat: TextEdit.PlainText
            }
            LuneButton {
                text: Localized.text("重新读取保存项")
                onClicked: root.page.reload()
            }
        }

        ToolCheckBox {
            objectName: "showDeleted"
            text: Localized.text("显示已删除项")
            checked: root.page.showingDeleted
            onToggled: root.page.showingDeleted = checked
        }

        // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
        Column {
            id: commandRows

            Layout.fillWidth: true
            visible: commandRepeater.count > 0
            spacing: commands.spacing

            Repeater {
                id: commandRepeater

                model: root.page
                delegate: Rectangle {
                    id: row

                    required property int index
                    required property string name
                    required property string directory
                    required property string command
                    required property bool deleted
                    required property bool running
                    required property bool hasRun
                    required property string statusText
                    required property bool failed
                    required property string outputText
                    required property bool truncated
                    readonly property LuneQuickActionsPage page: root.page

                    width: commandRows.width
                    implicitHeight: card.implicitHeight + 24
                    radius: 10
                    color: Qt.alpha(LuneTheme.raised, 0.35)
                    border.width: 0.7
                    border.color: Qt.alpha(LuneTheme.muted, 0.35)

                    ColumnLayout {
                        id: card
                        x: 12
                        y: 12
                        width: row.width - 24
                        spacing: 10

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8

                            Text {
                                Layout.fillWidth: true
                                text: row.name
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: LuneTheme.text
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                            LuneButton {
                                visible: row.deleted
                                text: Localized.text("恢复")
                                onClicked: row.page.restore(row.index)
                            }
                            LuneButton {
                                visible: !row.deleted
                                enabled: !row.running
                                text: Localized.text("编辑")
                                onClicked: row.page.edit(row.index)
                            }
                            LuneButton {
                                visible: !row.deleted
                                enabled: !row.running
                                text: Localized.text("删除")
                                onClicked: row.page.remove(row.index)
                            }
                            LuneButton {
                                visible: !row.deleted && row.running
                                objectName: "stopCommand"
                                text: Localized.text("停止")
                                onClicked: row.page.stop(row.index)
                            }
                            ToolSymbolButton {
                                visible: !row.deleted && !row.running
                                objectName: "runCommand"
                                prominent: true
                                symbol: "play.fill"
                                text: Localized.text("运行")
                                onClicked: row.page.run(row.index)
                            }
                        }

                        TextEdit {
                            Layout.fillWidth: true
                            text: row.directory
                            readOnly: true
                            selectByMouse: true
                            font.pixelSize: 12
                            color: LuneTheme.secondary
                            wrapMode: Text.WrapAnywhere
                            textFormat: TextEdit.PlainText
                        }
                        TextEdit {
                            Layout.fillWidth: true
                            text: row.command
                            readOnly: true
                            selectByMouse: true
                            font.family: "monospace"
                            font.pixelSize: 13
                            color: LuneTheme.text
                            wrapMode: Text.WrapAnywhere
                            textFormat: TextEdit.PlainText
                        }
                        Text {
                            visible: row.hasRun
                            objectName: "runStatus"
                            text: row.statusText
                            font.pixelSize: 12
                            font.weight: row.failed ? Font.Medium : Font.Normal
                            color: row.failed ? LuneTheme.amber : LuneTheme.secondary
                            textFormat: Text.PlainText
                        }
                        NestedScrollView {
                            visible: row.hasRun
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.min(160, output.implicitHeight)
                            ScrollBar.vertical.policy: ScrollBar.AsNeeded
                            clip: true

                            // The design's text area, for its inner padding; its frame stays put
                            // while the output scrolls.
                            LuneTextArea {
                                id: output
                                objectName: "runOutput"
                                Accessible.name: Localized.text("命令输出")
                                text: row.outputText
                                readOnly: true
                                selectByMouse: true
                                font.family: "monospace"
                                font.pixelSize: 12
                                wrapMode: Text.WrapAnywhere
                                background: Rectangle {
                                    radius: 6
                                    color: Qt.alpha(LuneTheme.muted, 0.12)
                                }
                            }
                        }
                        Text {
                            visible: row.hasRun && row.truncated
                            Layout.fillWidth: true
                            text: Localized.text("输出仅保留前 64 KiB，后续内容已丢弃。")
                            font.pixelSize: 12
                            color: LuneTheme.secondary
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }

        Text {
            visible: root.page.emptyText.length > 0
            objectName: "emptyText"
            text: root.page.emptyText
            font.pixelSize: 13
            color: LuneTheme.secondary
            textFormat: Text.PlainText
        }
        Item { Layout.preferredHeight: 24 }
    }

    ToolSheet {
        id: editor
        objectName: "commandEditor"
        announcedTitle: Localized.text("保存快捷命令")

        shown: root.page.editorOpen
        onClosed: if (root.page.editorOpen) root.page.cancelEditor()
        width: 560

        ColumnLayout {
            width: editor.availableWidth
            spacing: 14

            Text {
                text: Localized.text("保存快捷命令")
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            LuneTextField {
                objectName: "commandName"
                Layout.fillWidth: true
                placeholderText: Localized.text("名称")
                text: root.page.editorName
                onTextEdited: root.page.editorName = text
            }
            LuneTextField {
                objectName: "commandDirectory"
                Layout.fillWidth: true
                placeholderText: Localized.text("绝对工作目录")
                text: root.page.editorDirectory
                onTextEdited: root.page.editorDirectory = text
            }
            Text {
                text: Localized.text("命令")
                font.pixelSize: 13
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            NestedScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 130
                LuneTextArea {
                    objectName: "commandText"
                    Accessible.name: Localized.text("命令")
                    text: root.page.editorCommand
                    onTextChanged: if (text !== root.page.editorCommand) root.page.editorCommand = text
                    font.family: "monospace"
                    wrapMode: TextEdit.WrapAnywhere
                }
            }
            Text {
                Layout.fillWidth: true
                text: Localized.text("此处保存的是可执行 shell 命令；保存不会执行。删除后可在已删除项中恢复。")
                font.pixelSize: 12
                color: LuneTheme.secondary
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                visible: root.page.errorText.length > 0
                objectName: "editorError"
                Layout.fillWidth: true
                text: root.page.errorText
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
                    onClicked: root.page.cancelEditor()
                }
                LuneButton {
                    objectName: "saveCommand"
                    prominent: true
                    text: Localized.text("保存")
                    onClicked: root.page.saveEditor()
                }
            }
        }
    }
}
