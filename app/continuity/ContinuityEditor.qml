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
    // The record's fields.
    readonly property var fields: editor.fields

    objectName: "continuityEditor"
    announcedTitle: Localized.text("记下进度")
    width: 600
    // Never taller than the window: the fields scroll, the buttons below them stay in view.
    height: Math.min(640, parent.height - 32)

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
                text: Localized.text("记下进度")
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
                text: Localized.text("保存在本机")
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

        LuneScrollView {
            objectName: "editorFields"
            barName: "editorBar"
            Layout.fillWidth: true
            Layout.fillHeight: true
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
                        text: Localized.text("标题")
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: LuneTheme.text
                    }

                    LuneTextField {
                        objectName: "titleField"
                        Accessible.name: Localized.text("标题")
                        font.pixelSize: 14
                        Layout.fillWidth: true
                        placeholderText: Localized.text("标题")
                        text: sheet.fields.title
                        onTextEdited: editor.setField("title", text)
                        onAccepted: sheet.trySave()
                    }
                }

                SheetTextArea {
                    Layout.fillWidth: true
                    label: Localized.text("原目标")
                    text: sheet.fields.goal
                    onEdited: text => editor.setField("goal", text)
                }

                SheetTextArea {
                    Layout.fillWidth: true
                    label: Localized.text("上次停在哪里")
                    text: sheet.fields.progress
                    onEdited: text => editor.setField("progress", text)
                }

                SheetTextArea {
                    Layout.fillWidth: true
                    label: Localized.text("接下来 · 每行一项")
                    text: sheet.fields.pending
                    onEdited: text => editor.setField("pending", text)
                }

                SheetTextArea {
                    Layout.fillWidth: true
                    label: Localized.text("已经做过的决定 · 每行一项")
                    text: sheet.fields.decisions
                    onEdited: text => editor.setField("decisions", text)
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    spacing: 10

                    Text {
                        text: Localized.text("关联对话")
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: LuneTheme.text
                    }

                    Text {
                        Layout.fillWidth: true
                        text: Localized.text("只关联来源，不会自动填入或改写你记下的内容。")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }

                    // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
                    // Counted, so a toggle, which publishes the list anew, keeps each box and the
                    // keyboard focus on it. No ids here: they would make the sheet's content item
                    // built at once.
                    Column {
                        Layout.fillWidth: true
                        visible: editor.sessions.length > 0
                        spacing: 10

                        Repeater {
                            model: editor.sessions.length

                            SheetCheckBox {
                                required property int index
                                // Undefined for a box its Repeater is about to drop.
                                readonly property var session: editor.sessions[index]

                                objectName: "linkedSession"
                                // Guarded: a box being destroyed has no parent.
                                width: parent?.width ?? 0
                                text: session?.title ?? ""
                                provider: session?.provider ?? ""
                                checked: session?.checked ?? false
                                onToggled: editor.setLinked(session?.id ?? "", checked)
                            }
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
                text: Localized.text("取消")
                onClicked: sheet.close()
            }

            LuneButton {
                objectName: "saveButton"
                prominent: true
                text: Localized.text("保存")
                enabled: editor.canSave
                onClicked: sheet.trySave()
            }
        }
    }
}
