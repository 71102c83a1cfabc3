import QtQuick
import Ferrolune.Design

// A small indeterminate progress mark in the theme's accent colour.
Item {
    id: root

    implicitWidth: 16
    implicitHeight: 16

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: LuneTheme.faded(LuneTheme.accent, 0.3)
    }
    Rectangle {
        width: 5
        height: 5
        radius: 2.5
        color: LuneTheme.accent
        x: root.width / 2 - width / 2 + (root.width / 2 - 2) * Math.cos(spin.angle)
        y: root.height / 2 - height / 2 + (root.height / 2 - 2) * Math.sin(spin.angle)
    }
    QtObject {
        id: spin
        property real angle: 0
    }
    NumberAnimation {
        target: spin
        property: "angle"
        from: 0
        to: 2 * Math.PI
        duration: 900
        loops: Animation.Infinite
        running: root.visible
    }
}
