import QtQuick
import Ferrolune.Design

// A session phase's label in the colour of its phase.
Text {
    required property string phase
    required property string phaseLabel

    text: phaseLabel
    textFormat: Text.PlainText
    font.pixelSize: 12
    font.weight: Font.Medium
    color: phase === "running" ? LuneTheme.blue
         : phase === "turnEnded" ? LuneTheme.mint
         : phase === "unknown" ? LuneTheme.secondary
         : LuneTheme.amber
}
