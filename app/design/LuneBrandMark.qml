import QtQuick
import Ferrolune.Design

// Ferrolune's own mark; a symbol in the accent colour when the picture is missing.
Item {
    id: mark

    property real size: 32

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Ferrolune"

    LuneBrandImage {
        id: picture

        anchors.fill: parent
        visible: available
    }

    LuneSymbol {
        anchors.centerIn: parent
        width: mark.size * 0.57
        height: width
        visible: !picture.available
        name: "moon.stars"
        color: LuneTheme.accent
    }
}
