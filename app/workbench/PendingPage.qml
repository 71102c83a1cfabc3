import QtQuick
import Ferrolune.Design

// The stand-in for a page whose view is not built yet: its title, centred.
Rectangle {
    id: pending

    property string title

    color: LuneTheme.background

    EmptyState {
        anchors.fill: parent
        icon: "square.dashed"
        title: pending.title
    }
}
