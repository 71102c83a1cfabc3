import QtQuick
import QtQuick.Controls
import Ferrolune.Continuity
import Ferrolune.Design

// A spin box on the theme's colours; its number shows with two digits.
SpinBox {
    id: box

    implicitWidth: 96
    implicitHeight: 32
    font.pixelSize: 14
    editable: false
    textFromValue: value => String(value).padStart(2, "0")

    contentItem: Text {
        text: String(box.value).padStart(2, "0")
        textFormat: Text.PlainText
        font: box.font
        color: LuneTheme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 7
        color: LuneTheme.surface
        border.width: 1
        border.color: box.activeFocus ? LuneTheme.faded(LuneTheme.accent, 0.55) : LuneTheme.line
    }

    down.indicator: Rectangle {
        x: 0
        height: box.height
        implicitWidth: 28
        radius: 7
        color: box.down.pressed ? LuneTheme.raised : "transparent"

        Text {
            anchors.centerIn: parent
            text: "−"
            font.pixelSize: 15
            color: LuneTheme.text
        }
    }

    up.indicator: Rectangle {
        x: box.width - width
        height: box.height
        implicitWidth: 28
        radius: 7
        color: box.up.pressed ? LuneTheme.raised : "transparent"

        Text {
            anchors.centerIn: parent
            text: "+"
            font.pixelSize: 15
            color: LuneTheme.text
        }
    }
}
