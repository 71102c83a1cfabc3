import QtQuick
import Ferrolune.Design

// The agent's mark at a given size: its initial on a rounded tile, until the design system's
// icons take its place.
Rectangle {
    id: mark

    required property string provider
    property string name: provider
    property real size: 21

    width: size
    height: size
    radius: size * 0.28
    color: LuneTheme.raised
    border.width: 0.6
    border.color: LuneTheme.line

    Text {
        anchors.centerIn: parent
        text: mark.name.length > 0 ? mark.name.charAt(0).toUpperCase() : "?"
        textFormat: Text.PlainText
        color: LuneTheme.text
        font.pixelSize: mark.size * 0.55
        font.weight: Font.DemiBold
    }
}
