import QtQuick
import Ferrolune.Continuity
import Ferrolune.Design

// The application's menu with the page's items, which can show a check mark. Its background is
// the page's colour made opaque: glass colours are translucent, and the page would show through.
LuneMenu {
    id: menu

    // Shown only with the control it drops from: a page or pane hidden under it takes it along.
    readonly property bool anchorShown: menu.parent?.visible ?? false

    delegate: ContinuityMenuItem {}
    onAnchorShownChanged: if (!menu.anchorShown) menu.close()

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 32
        radius: 8
        color: Qt.rgba(LuneTheme.background.r, LuneTheme.background.g, LuneTheme.background.b, 1)
        border.width: 1
        border.color: LuneTheme.faded(LuneTheme.secondary, 0.35)
    }
}
