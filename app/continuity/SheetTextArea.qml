import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// A labelled multi-line input, 100 points high, on the surface colour.
ColumnLayout {
    id: area

    required property string label
    property alias text: editor.text

    signal edited(string text)

    spacing: 7

    Text {
        text: area.label
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.Medium
        color: LuneTheme.text
    }

    ScrollView {
        Layout.fillWidth: true
        Layout.preferredHeight: 100
        clip: true
        background: Rectangle {
            radius: 7
            color: LuneTheme.surface
            border.width: 1
            border.color: editor.activeFocus ? LuneTheme.faded(LuneTheme.accent, 0.55) : LuneTheme.line
        }

        TextArea {
            id: editor

            objectName: "area-" + area.label
            padding: 8
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 14
            color: LuneTheme.text
            selectionColor: LuneTheme.faded(LuneTheme.accent, 0.35)
            selectedTextColor: LuneTheme.text
            background: null
            Accessible.name: area.label
            onTextChanged: if (activeFocus) area.edited(text)
        }
    }
}
