pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design
import Ferrolune.Workbench

// The record editor sheet, open while `recordId` names a record. Escape cancels, Return (outside
// the multi-line inputs) saves.
SheetDialog {
    id: sheet

    required property WorkbenchStore store
    required property string recordId
    // The sheet's texts (a map, whose keys qmllint cannot know) and the record's fields.
    readonly property var texts: editor.texts
    readonly property var fields: editor.fields

    objectName: "continuityEditor"
    width: 600
    height: 640

    function trySave() {
        if (editor.canSave && editor.save())
            sheet.close()
    }

    ContinuityEditorModel {
        id: editor
        store: sheet.store
        recordId: sheet.recordId
    }

    onRecordIdChanged: recordId !== "" ? open() : close()
    Component.onCompleted: if (recordId !== "") open()

    contentItem: ColumnLayout {
        spacing: 0
        Keys.onReturnPressed: sheet.trySave()
        Keys.onEnterPressed: sheet.trySave()

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 24
            spacing: 8

            Text {
                text: sheet.texts.heading
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }

            Item {
                Layout.fillWidth: true
            }

            LuneSymbol {
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                name: "internaldrive"
                color: LuneTheme.secondary
            }

            Text {
                text: sheet.texts.savedLocally
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: LuneTheme.line
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                // The scrolled content item is as wide as the view's available width.
                width: parent.width - 48
                x: 24
                y: 24
                spacing: 16

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 7

                    Text {
                        text: sheet.texts.title
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: LuneTheme.text
                    }

                    LuneTextField {
                        objectName: "titleField"
                        font.pixelSize: 14
                        Layout.fillWidth: true
                        placeholderText: sheet.texts.title
                        text: sheet.fields.title
                        onTextEdited: editor.setField("title", text)
                        onAccepted: sheet.trySave()
                    }
                }

                SheetTextArea {
                    Layout.fillWidth: true
                    label: sheet.texts.goal
                    text: sheet.fields.goal
                    onEdited: text => editor.setField("goal", text)
                }

                SheetTextArea {
                    Layout.fillWidth: true
                    label: sheet.texts.progress
                    text: sheet.fields.progress
                    onEdited: text => editor.setField("progress", text)
                }

                SheetTextArea {
                    Layout.fillWidth: true
                    label: sheet.texts.pending
                    text: sheet.fields.pending
                    onEdited: text => editor.setField("pending", text)
                }

                SheetTextArea {
                    Layout.fillWidth: true
                    label: sheet.texts.decisions
                    text: sheet.fields.decisions
                    onEdited: text => editor.setField("decisions", text)
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    spacing: 10

                    Text {
                        text: sheet.texts.linked
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: LuneTheme.text
                    }

                    Text {
                        Layout.fillWidth: true
                        text: sheet.texts.linkedNote
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }

                    Repeater {
                        model: editor.sessions

                        SheetCheckBox {
                            required property var modelData

                            Layout.fillWidth: true
                            text: modelData.title
                            provider: modelData.provider
                            checked: modelData.checked
                            onToggled: editor.setLinked(modelData.id, checked)
                        }
                    }
                }

                Item {
                    Layout.preferredHeight: 24
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: LuneTheme.line
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 12
            visible: editor.message !== ""
            spacing: 6

            LuneSymbol {
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                name: "exclamationmark.circle"
                color: LuneTheme.amber
            }

            Text {
                objectName: "editorMessage"
                Layout.fillWidth: true
                text: editor.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LuneTheme.amber
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            spacing: 10

            Item {
                Layout.fillWidth: true
            }

            LuneButton {
                objectName: "cancelButton"
                text: sheet.texts.cancel
                onClicked: sheet.close()
            }

            LuneButton {
                objectName: "saveButton"
                prominent: true
                text: sheet.texts.save
                enabled: editor.canSave
                onClicked: sheet.trySave()
            }
        }
    }
}
