import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// The application's on/off switch: the accent track when on, the line colour when off.
T.Switch {
    id: control

    implicitWidth: indicator.implicitWidth + leftPadding + rightPadding
    implicitHeight: indicator.implicitHeight + topPadding + bottomPadding
    padding: 2
    opacity: enabled ? 1 : 0.45

    indicator: Rectangle {
        implicitWidth: 38
        implicitHeight: 22
        x: control.leftPadding
        y: control.topPadding
        radius: height / 2
        color: control.checked ? LuneTheme.accent : LuneTheme.faded(LuneTheme.line, 1.0)
        border.width: 1
        border.color: control.checked ? LuneTheme.accent : LuneTheme.line

        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"

            Behavior on x {
                NumberAnimation {
                    duration: 120
                }
            }
        }
    }

    contentItem: Item {}
}
