import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// The application's checkbox: an accent box with a white tick when checked.
T.CheckBox {
    id: control

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding + bottomPadding
    spacing: 6
    padding: 2
    font.pixelSize: 12
    opacity: enabled ? 1 : 0.45

    indicator: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 4
        color: control.checked ? LuneTheme.accent : "transparent"
        border.width: 1
        border.color: control.checked ? LuneTheme.accent : LuneTheme.secondary

        Text {
            anchors.centerIn: parent
            visible: control.checked
            text: "✓"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 11
            font.weight: Font.Bold
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: LuneTheme.text
        verticalAlignment: Text.AlignVCenter
    }
}
