import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// A slider in the theme's colours that lands on its steps only.
T.Slider {
    id: control

    implicitWidth: 160
    implicitHeight: 20
    snapMode: T.Slider.SnapAlways
    opacity: enabled ? 1 : 0.45

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.availableWidth
        height: 4
        radius: 2
        color: LuneTheme.faded(LuneTheme.secondary, 0.3)

        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: LuneTheme.accent
        }
    }

    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: 16
        height: 16
        radius: 8
        color: "white"
        border.width: control.visualFocus ? 2 : 0.7
        border.color: control.visualFocus ? LuneTheme.blue : LuneTheme.line
    }
}
