import QtQuick
import Ferrolune.Design

// The agent's mark: its initial on a tinted disc, sized by the caller.
Rectangle {
    id: mark
    required property string providerId
    property real size: 30

    width: size
    height: size
    radius: size / 2
    color: Qt.hsla((Math.abs(mark.hash(providerId)) % 360) / 360, 0.45, 0.55, 1)
    function hash(text) {
        let value = 0
        for (let index = 0; index < text.length; ++index)
            value = (value * 31 + text.charCodeAt(index)) | 0
        return value
    }

    Text {
        anchors.centerIn: parent
        text: mark.providerId.length > 0 ? mark.providerId.charAt(0).toUpperCase() : ""
        color: "white"
        font.pixelSize: mark.size * 0.46
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
    }
}
