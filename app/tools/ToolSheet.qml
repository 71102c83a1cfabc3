import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// A modal sheet over the page, on the theme's surface.
Popup {
    id: sheet

    modal: true
    closePolicy: Popup.CloseOnEscape
    padding: 24
    anchors.centerIn: Overlay.overlay
    background: Rectangle {
        radius: 12
        color: LuneTheme.background
        border.width: 0.7
        border.color: Qt.alpha(LuneTheme.muted, 0.35)
    }
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.35)
    }
}
