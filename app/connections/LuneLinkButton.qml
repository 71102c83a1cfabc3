import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// A text-only action in the accent colour, as the cards' link-style buttons.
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
        color: LuneTheme.accent
    }
}
