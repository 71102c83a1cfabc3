import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// A labelled multi-line input, 100 points high, in the application's text frame.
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

    NestedScrollView {
        Layout.fillWidth: true
        Layout.preferredHeight: 100
        clip: true

        LuneTextArea {
            id: editor

            objectName: "area-" + area.label
            font.pixelSize: 14
            Accessible.name: area.label
            onTextChanged: if (activeFocus) area.edited(text)
        }
    }
}
