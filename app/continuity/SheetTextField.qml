import QtQuick
import QtQuick.Controls
import Ferrolune.Continuity
import Ferrolune.Design

// A one-line field on the theme's colours, outlined in the accent while focused.
TextField {
    id: field

    font.pixelSize: 14
    color: LuneTheme.text
    placeholderTextColor: LuneTheme.muted
    selectionColor: LuneTheme.faded(LuneTheme.accent, 0.35)
    selectedTextColor: LuneTheme.text
    leftPadding: 10
    rightPadding: 10
    implicitHeight: 34
    background: Rectangle {
        radius: 7
        color: LuneTheme.surface
        border.width: 1
        border.color: field.activeFocus ? LuneTheme.faded(LuneTheme.accent, 0.55) : LuneTheme.line
    }
}
