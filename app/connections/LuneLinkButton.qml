import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// A text-only action in the theme's blue, as the cards' link-style buttons.
T.AbstractButton {
    id: control

    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight + 4
    hoverEnabled: true
    opacity: enabled ? (down ? 0.6 : 1) : 0.45

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.underline: control.hovered
        // Not the accent, which fills prominent buttons: as text it is too dark on a dark page.
        color: LuneTheme.blue
    }
}
