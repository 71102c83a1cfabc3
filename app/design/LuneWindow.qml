import QtQuick
import Ferrolune.Design

// A top-level window of the application: controls left to their style (tool tips, scroll bars,
// busy indicators) draw in the theme's colours too, light and dark.
Window {
    readonly property color opaqueFill: Lune.opaque ? LuneTheme.surface : (Lune.dark ? "#2B2D31" : "#FFFFFF")

    palette.window: opaqueFill
    palette.base: opaqueFill
    palette.alternateBase: opaqueFill
    palette.button: opaqueFill
    palette.toolTipBase: opaqueFill
    palette.windowText: LuneTheme.text
    palette.text: LuneTheme.text
    palette.buttonText: LuneTheme.text
    palette.toolTipText: LuneTheme.text
    palette.placeholderText: LuneTheme.muted
    palette.highlight: LuneTheme.accent
    palette.highlightedText: "white"
    palette.mid: LuneTheme.secondary
    palette.dark: LuneTheme.secondary
}
