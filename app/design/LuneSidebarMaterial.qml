import QtQuick
import Ferrolune.Design

// The sidebar's background: the opaque background colour, or a translucent surface in glass.
Rectangle {
    color: Lune.opaque ? LuneTheme.background : LuneTheme.faded(LuneTheme.surface, 0.7)
}
