import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// A modal sheet over the page, on the theme's surface.
Popup {
    id: sheet

    // Whether the page wants the sheet open; closing it by Escape leaves this to the page.
    property bool shown: false
    // What assistive technology announces the sheet by: the heading its content shows.
    property string announcedTitle
    readonly property PopupName accessibleTitle: PopupName {
        popup: sheet
        title: sheet.announcedTitle
    }

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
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
