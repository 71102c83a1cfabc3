import QtQuick
import QtQuick.Controls
import Ferrolune.Continuity
import Ferrolune.Design

// A menu on the theme's colours in light and dark.
Menu {
    id: menu

    padding: 4
    background: Rectangle {
        implicitWidth: 200
        radius: 8
        color: LuneTheme.background
        border.width: 1
        border.color: LuneTheme.line
    }
    delegate: ContinuityMenuItem {}
}
