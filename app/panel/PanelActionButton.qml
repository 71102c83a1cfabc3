import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// The panel's action button, filled with the accent colour when `primary`.
AbstractButton {
    id: action

    property bool primary: false

    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    font.pixelSize: 12
    font.weight: Font.Medium
    opacity: !enabled ? 0.4 : (pressed ? 0.7 : 1)

    contentItem: Text {
        text: action.text
        textFormat: Text.PlainText
        font: action.font
        color: action.primary ? "white" : LuneTheme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 7
        color: action.primary ? LuneTheme.accent : Qt.alpha(LuneTheme.raised, 0.58)
    }
}
