import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// A full-width row of the panel: the whole rectangle is clickable and lights up under the pointer.
AbstractButton {
    id: row

    leftPadding: 12
    rightPadding: 12
    topPadding: 9
    bottomPadding: 9
    hoverEnabled: true

    background: Rectangle {
        radius: 11
        color: Qt.alpha(LuneTheme.raised, row.hovered ? 1 : 0.58)
        // A light raised fill is nearly the panel's own colour: the edge keeps the card visible.
        border.width: 0.6
        border.color: LuneTheme.faded(LuneTheme.secondary, 0.22)
    }
}
