import QtQuick
import Ferrolune.Design

// The symbol of a session's phase in its colour, in a 16 × 16 frame.
Item {
    id: glyph

    // The phase's raw value ("running", "waitingForUser", …).
    property string phase: "unknown"

    implicitWidth: 16
    implicitHeight: 16
    Accessible.role: Accessible.Graphic
    Accessible.name: style.label

    PhaseStyle {
        id: style

        phase: glyph.phase
    }

    LuneSymbol {
        objectName: "symbol"
        anchors.centerIn: parent
        width: 13
        height: 13
        name: style.symbol
        color: style.glyphColor
    }
}
