import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// A chrome-less button showing one symbol, with its help text and spoken name.
AbstractButton {
    id: button

    property string symbol
    property string help
    property color tint: LuneTheme.secondary
    property real symbolSize: 15

    implicitWidth: 28
    implicitHeight: 28
    hoverEnabled: true
    opacity: !enabled ? 0.4 : (pressed ? 0.6 : 1)
    Accessible.name: text

    contentItem: Item {
        LuneSymbol {
            anchors.centerIn: parent
            width: button.symbolSize
            height: button.symbolSize
            name: button.symbol
            color: button.tint
        }
    }

    PlainToolTip {
        shown: button.hovered && button.help !== ""
        openDelay: 600
        text: button.help
    }
}
