pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Tools

// The terminal workspaces page: saved sets of directories, edited in a sheet and opened as
// terminal windows only after a preview of what will run.
LuneScrollView {
    id: root

    required property LuneSavedViewsPage page

    // The page's margins scroll with it, the bottom one included.
    contentHeight: workspaces.implicitHeight + 48

    ColumnLayout {
        id: workspaces

        width: root.contentWidth - 48
        x: 24
        y: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: Localized.text("终端工作区")
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            ToolSymbolButton {
                objectName: "addWorkspace"
                symbol: "plus"
                text: Localized.text("新增工作区")
                onClicked: root.page.add()
            }
        }

        Text {
            Layout.fillWidth: true
            text: Localized.text("终端 · 每个目录在你的终端中单独打开一个窗口。支持多个终端窗口，不提供分屏；窗口样式遵循终端自己的设置。")
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            visible: !root.page.terminalAvailable
            objectName: "noTerminal"
            Layout.fillWidth: true
            text: Localized.text("未找到终端，暂时无法打开工作区。")
            font.pixelSize: 13
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        ColumnLayout {
            visible: root.page.errorText.length > 0
            Layout.fillWidth: true
            spacing: 6

            Text {
                objectName: "workspaceError"
                Layout.fillWidth: true
                text: root.page.errorText
                font.pixelSize: 13
                color: "#d9443a"
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            LuneButton {
                text: Localized.text("重新读取保存项")
                onClicked: root.page.reload()
            }
        }
        Text {
            visible: root.page.statusText.length > 0
            objectName: "workspaceStatus"
            Layout.fillWidth: true
            text: root.page.statusText
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        ToolCheckBox {
            text: Localized.text("显示已删除项")
            checked: root.page.showingDeleted
            onToggled: root.page.showingDeleted = checked
        }

        // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
        Column {
            id: workspaceRows

            Layout.fillWidth: true
            visible: workspaceRepeater.count > 0
            spacing: workspaces.spacing

            Repeater {
                id: workspaceRepeater

                model: root.page
                delegate: Rectangle {
                    id: row

                    required property int index
                    required property string name
                    required property bool deleted
                    required property var panes
                    readonly property LuneSavedViewsPage page: root.page

                    width: workspaceRows.width
                    implicitHeight: card.implicitHeight + 24
                    radius: 10
                    color: Qt.alpha(LuneTheme.raised, 0.35)
                    border.width: 0.7
                    border.color: Qt.alpha(LuneTheme.muted, 0.35)

                    // A Column: the title row, a layout of its own, arranges itself again when its
                    // buttons' texts change (a language switch); inside another layout, Qt 6.4 left
                    // it at the widths it had before.
                    Column {
                        id: card
                        x: 12
                        y: 12
                        width: row.width - 24
                        spacing: 10

                        RowLayout {
                            width: card.width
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
                                text: Localized.text("编辑")
                                onClicked: row.page.edit(row.index)
                            }
                            LuneButton {
                                visible: !row.deleted
                                text: Localized.text("删除")
                                onClicked: row.page.remove(row.index)
                            }
                            LuneButton {
                                visible: !row.deleted
                                objectName: "previewWorkspace"
                                prominent: true
                                enabled: row.page.canOpen
                                text: Localized.text("预览并打开")
                                onClicked: row.page.preview(row.index)
                            }
                        }
                        // Positioners, not layouts: a wrapped folder or command reports its height
                        // for the width given at once, so no pane is placed over the next one.
                        Column {
                            id: paneList
                            width: card.width
                            spacing: 10

                            Repeater {
                                model: row.panes
                                delegate: Column {
                                    id: pane
                                    required property var modelData
                                    // By id: a pane being destroyed has no parent.
                                    width: paneList.width
                                    spacing: 4

                                    TextEdit {
                                        width: parent.width
                                        text: pane.modelData.directory
                                        readOnly: true
                                        selectByMouse: true
                                        font.pixelSize: 13
                                        color: LuneTheme.text
                                        wrapMode: Text.WrapAnywhere
                                        textFormat: TextEdit.PlainText
                                    }
                                    TextEdit {
                                        visible: pane.modelData.command.length > 0
                                        width: parent.width
                                        text: pane.modelData.command
                                        readOnly: true
                                        selectByMouse: true
                                        font.family: "monospace"
                                        font.pixelSize: 12
                                        color: LuneTheme.secondary
                                        wrapMode: Text.WrapAnywhere
                                        textFormat: TextEdit.PlainText
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Text {
            visible: root.page.emptyText.length > 0
            objectName: "emptyText"
            Layout.fillWidth: true
            text: root.page.emptyText
            font.pixelSize: 13
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            Layout.fillWidth: true
            text: Localized.text("保存或重开 Ferrolune 不会执行命令。关闭此功能只取消后续打开；已打开的终端会话由你关闭。")
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Item { Layout.preferredHeight: 24 }
    }

    LuneSavedViewEditor {
        page: root.page
    }

    ToolSheet {
        id: previewSheet
        objectName: "workspacePreview"
        announcedTitle: root.page.previewTitle

        shown: root.page.previewOpen
        onClosed: if (root.page.previewOpen) root.page.cancelPreview()
        width: 600

        ColumnLayout {
            width: previewSheet.availableWidth
            spacing: 16

            Text {
                Layout.fillWidth: true
                text: root.page.previewTitle
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: LuneTheme.text
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                text: Localized.text("下列命令会在打开时执行。每个目录交给终端；没有命令的目录直接进入交互 shell。")
                font.pixelSize: 13
                color: LuneTheme.text
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            NestedScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(300, previewList.implicitHeight)
                ScrollBar.vertical.policy: ScrollBar.AsNeeded
                clip: true

                // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
                Column {
                    id: previewList
                    width: previewSheet.availableWidth - 16
                    spacing: 12

                    Repeater {
                        model: root.page.previewPanes
                        delegate: ColumnLayout {
                            id: previewPane
                            required property luneSavedPaneRow modelData
                            width: previewList.width
                            spacing: 6

                            Text {
                                Layout.fillWidth: true
                                text: previewPane.modelData.directory
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: LuneTheme.text
                                wrapMode: Text.WrapAnywhere
                                textFormat: Text.PlainText
                            }
                            TextEdit {
                                Layout.fillWidth: true
                                text: previewPane.modelData.command
                                readOnly: true
                                selectByMouse: true
                                font.family: "monospace"
                                font.pixelSize: 13
                                color: LuneTheme.secondary
                                wrapMode: Text.WrapAnywhere
                                textFormat: TextEdit.PlainText
                            }
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                LuneButton {
                    text: Localized.text("取消")
                    onClicked: root.page.cancelPreview()
                }
                LuneButton {
                    objectName: "openInTerminal"
                    prominent: true
                    text: Localized.text("在终端中打开")
                    onClicked: root.page.confirmPreview()
                }
            }
        }
    }
}
