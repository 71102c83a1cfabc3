import QtQuick
import Ferrolune.Design

// The frame every text input draws: a raised fill and a hairline border, in the accent while
// the input has the keyboard, visible on light and dark surfaces alike.
Rectangle {
    property bool focused: false

    radius: 7
    color: Qt.rgba(LuneTheme.raised.r, LuneTheme.raised.g, LuneTheme.raised.b, 0.6)
    border.width: focused ? 1.5 : 1
    border.color: focused ? LuneTheme.accent : LuneTheme.faded(LuneTheme.secondary, 0.4)
}
