import QtQuick
import Ferrolune.Design

// A session's phase: its glyph and its label, never truncated.
Row {
    id: badge

    property string phase: "unknown"
    // Drawn on a dark ground such as the top panel ("onDark" would read as a signal handler).
    property bool darkGround: false

    spacing: 5

    PhaseStyle {
        id: style

        phase: badge.phase
        darkGround: badge.darkGround
    }

    SessionActivityGlyph {
        anchors.verticalCenter: parent.verticalCenter
        phase: badge.phase
    }

    Text {
        objectName: "label"
        anchors.verticalCenter: parent.verticalCenter
        text: style.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: style.textColor
    }
}
