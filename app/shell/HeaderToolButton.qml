import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// An icon button of the workbench header; named by its label for assistive tools. Not in the
// tab chain, like a toolbar's buttons.
AbstractButton {
    id: control

    required property string symbol
    property string toolTipText: ""

    implicitWidth: 32
    implicitHeight: 32
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    PlainToolTip {
        shown: control.hovered && control.toolTipText !== ""
        text: control.toolTipText
        openDelay: 600
    }

    background: Rectangle {
        radius: 8
        color: control.down ? LuneTheme.raised : (control.hovered ? LuneTheme.faded(LuneTheme.secondary, 0.12) : "transparent")
    }

    contentItem: Item {
        LuneSymbol {
            anchors.centerIn: parent
            width: 17
            height: 17
            name: control.symbol
            color: LuneTheme.secondary
        }
    }
}
