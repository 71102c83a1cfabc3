pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Tools

// The quick commands page: saved commands with run, stop, edit, delete and restore, and under
// each its latest run's status and output.
ScrollView {
    id: root

    required property LuneQuickActionsPage page
    // The view's texts by name: a map, whose keys qmllint cannot know.
    readonly property var texts: root.page.texts

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    ColumnLayout {
        width: root.availableWidth - 48
        x: 24
        y: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: root.texts.title
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            ToolSymbolButton {
                objectName: "addCommand"
                symbol: "plus"
                text: root.texts.add
                onClicked: root.page.add()
            }
        }

        Text {
            Layout.fillWidth: true
            text: root.texts.explanation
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
                text: root.texts.reload
                onClicked: root.page.reload()
            }
        }

        ToolCheckBox {
            objectName: "showDeleted"
            text: root.texts.showDeleted
            checked: root.page.showingDeleted
            onToggled: root.page.showingDeleted = checked
        }

        Repeater {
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
                required property string outputText
                required property bool truncated
                readonly property LuneQuickActionsPage page: root.page

                Layout.fillWidth: true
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
                            text: root.texts.restore
                            onClicked: row.page.restore(row.index)
                        }
                        LuneButton {
                            visible: !row.deleted
                            enabled: !row.running
                            text: root.texts.edit
                            onClicked: row.page.edit(row.index)
                        }
                        LuneButton {
                            visible: !row.deleted
                            enabled: !row.running
                            text: root.texts["delete"]
                            onClicked: row.page.remove(row.index)
                        }
                        LuneButton {
                            visible: !row.deleted && row.running
                            objectName: "stopCommand"
                            text: root.texts.stop
                            onClicked: row.page.stop(row.index)
                        }
                        ToolSymbolButton {
                            visible: !row.deleted && !row.running
                            objectName: "runCommand"
                            prominent: true
                            symbol: "play.fill"
                            text: root.texts.run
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
                        color: LuneTheme.secondary
                        textFormat: Text.PlainText
                    }
                    ScrollView {
                        visible: row.hasRun
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(160, output.implicitHeight + 12)
                        ScrollBar.vertical.policy: ScrollBar.AsNeeded
                        clip: true

                        TextEdit {
                            id: output
                            width: row.width - 36
                            text: row.outputText
                            readOnly: true
                            selectByMouse: true
                            font.family: "monospace"
                            font.pixelSize: 12
                            color: LuneTheme.text
                            wrapMode: Text.WrapAnywhere
                            textFormat: TextEdit.PlainText
                        }
                        background: Rectangle {
                            radius: 6
                            color: Qt.alpha(LuneTheme.muted, 0.12)
                        }
                    }
                    Text {
                        visible: row.hasRun && row.truncated
                        Layout.fillWidth: true
                        text: root.texts.truncated
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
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

        shown: root.page.editorOpen
        onClosed: if (root.page.editorOpen) root.page.cancelEditor()
        width: 560

        ColumnLayout {
            width: editor.availableWidth
            spacing: 14

            Text {
                text: root.texts.editorTitle
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            LuneTextField {
                objectName: "commandName"
                Layout.fillWidth: true
                placeholderText: root.texts.name
                text: root.page.editorName
                onTextEdited: root.page.editorName = text
            }
            LuneTextField {
                objectName: "commandDirectory"
                Layout.fillWidth: true
                placeholderText: root.texts.directory
                text: root.page.editorDirectory
                onTextEdited: root.page.editorDirectory = text
            }
            Text {
                text: root.texts.command
                font.pixelSize: 13
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 130
                LuneTextArea {
                    objectName: "commandText"
                    text: root.page.editorCommand
                    onTextChanged: if (text !== root.page.editorCommand) root.page.editorCommand = text
                    font.family: "monospace"
                    wrapMode: TextEdit.WrapAnywhere
                }
            }
            Text {
                Layout.fillWidth: true
                text: root.texts.editorNote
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
                    text: root.texts.cancel
                    onClicked: root.page.cancelEditor()
                }
                LuneButton {
                    objectName: "saveCommand"
                    prominent: true
                    text: root.texts.save
                    onClicked: root.page.saveEditor()
                }
            }
        }
    }
}
