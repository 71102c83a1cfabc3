import QtQuick
import Ferrolune.Design

// A section caption or a note under a group.
Text {
    property bool note: false

    width: parent ? parent.width : implicitWidth
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: 12
    font.weight: note ? Font.Normal : Font.Medium
    color: LuneTheme.secondary
}
