import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// A switch in the theme's colours; its text is only its accessible name.
T.Switch {
    id: control

    implicitWidth: 34
    implicitHeight: 20
    padding: 0
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    indicator: Rectangle {
        implicitWidth: 34
        implicitHeight: 20
        radius: 10
        color: control.checked ? LuneTheme.accent : LuneTheme.faded(LuneTheme.secondary, 0.35)
        border.width: control.visualFocus ? 2 : 0
        border.color: LuneTheme.blue

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 16
            height: 16
            radius: 8
            color: "white"
        }
    }

    contentItem: Item {}
}
