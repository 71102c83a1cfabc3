import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// A checkbox in the theme's colours, its label wrapping.
T.CheckBox {
    id: control

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight)
    spacing: 8
    padding: 0
    font.pixelSize: 12
    opacity: enabled ? 1.0 : 0.45

    indicator: Rectangle {
        x: control.leftPadding
        y: control.topPadding + 2
        implicitWidth: 16
        implicitHeight: 16
        radius: 4
        color: control.checked ? LuneTheme.accent : "transparent"
        border.width: 1
        border.color: control.checked ? LuneTheme.accent : LuneTheme.secondary

        Text {
            anchors.centerIn: parent
            visible: control.checked
            text: "✓"
            color: "white"
            font.pixelSize: 12
            textFormat: Text.PlainText
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: LuneTheme.text
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
