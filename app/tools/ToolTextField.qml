import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// A single-line field in the theme's colours, readable in light and dark.
TextField {
    id: field

    color: LuneTheme.text
    placeholderTextColor: LuneTheme.muted
    selectionColor: LuneTheme.accent
    selectedTextColor: "white"
    font.pixelSize: 13
    leftPadding: 8
    rightPadding: 8
    background: Rectangle {
        implicitHeight: 30
        radius: 6
        color: Qt.alpha(LuneTheme.raised, 0.35)
        border.width: field.activeFocus ? 1.5 : 0.7
        border.color: field.activeFocus ? LuneTheme.accent : Qt.alpha(LuneTheme.muted, 0.35)
    }
}
