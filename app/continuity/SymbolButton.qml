import QtQuick
import Ferrolune.Design

// The application's button with a symbol before its title.
LuneButton {
    id: button

    required property string symbol
    readonly property color ink: button.prominent ? "white" : LuneTheme.text

    contentItem: Row {
        spacing: 6

        LuneSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            name: button.symbol
            color: button.ink
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: button.font
            color: button.ink
            textFormat: Text.PlainText
        }
    }
}
