import QtQuick
import QtQuick.Controls
import Ferrolune.Continuity
import Ferrolune.Design

// A modal sheet over the window on the theme's colours; Escape closes it.
Dialog {
    id: sheet

    // What assistive technology announces the sheet by: the heading its content shows.
    property string announcedTitle
    readonly property PopupName accessibleTitle: PopupName {
        popup: sheet
        title: sheet.announcedTitle
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    header: null
    footer: null
    background: Rectangle {
        radius: 14
        color: LuneTheme.background
        border.width: 1
        border.color: LuneTheme.line
    }
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.3)
    }
}
