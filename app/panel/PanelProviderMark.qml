import QtQuick
import Ferrolune.Design

// The agent's mark at a given size: its initial on a tile of its own hue, until the design
// system's icons take its place.
Rectangle {
    id: mark

    required property string provider
    property string name: provider
    property real size: 21

    width: size
    height: size
    radius: size * 0.28
    // A stable hue per agent, so marks side by side tell apart.
    readonly property real hue: {
        let sum = 0
        for (let i = 0; i < provider.length && i < 64; ++i)
            sum = (sum * 31 + provider.charCodeAt(i)) % 360
        return sum / 360
    }

    color: provider === "ferrolune" ? LuneTheme.accent : Qt.hsla(hue, 0.45, 0.42, 1)

    Text {
        anchors.centerIn: parent
        text: mark.name.length > 0 ? mark.name.charAt(0).toUpperCase() : "?"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: mark.size * 0.55
        font.weight: Font.DemiBold
    }
}
