import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// The panel's action button, filled with the accent colour when `primary`; an agent's mark or a
// symbol may lead its title, and a symbol may follow it.
AbstractButton {
    id: action

    property bool primary: false
    property string provider
    property string symbol
    property string trailingSymbol
    property string help
    // The label's and the symbols' colour.
    readonly property color foreground: primary ? "white" : LuneTheme.text

    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    font.pixelSize: 12
    font.weight: Font.Medium
    hoverEnabled: true
    opacity: !enabled ? 0.4 : (pressed ? 0.7 : 1)
    Accessible.name: text

    contentItem: Row {
        spacing: 6

        ProviderMark {
            anchors.verticalCenter: parent.verticalCenter
            visible: action.provider !== ""
            provider: action.provider
            size: 16
        }
        LuneSymbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: action.symbol !== ""
            width: 13
            height: 13
            name: action.symbol
            color: action.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: action.text
            textFormat: Text.PlainText
            font: action.font
            color: action.foreground
            elide: Text.ElideRight
        }
        LuneSymbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: action.trailingSymbol !== ""
            width: 11
            height: 11
            name: action.trailingSymbol
            color: action.foreground
        }
    }

    background: Rectangle {
        radius: 7
        color: action.primary ? LuneTheme.accent : Qt.alpha(LuneTheme.raised, action.hovered ? 0.9 : 0.58)
    }

    PlainToolTip {
        shown: action.hovered && action.help !== ""
        openDelay: 600
        text: action.help
    }
}
