import QtQuick
import Ferrolune.Design

// The application's button with a symbol before its title.
LuneButton {
    id: button

    required property string symbol

    contentItem: Row {
        spacing: 6

        LuneSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            name: button.symbol
            color: title.color
        }

        Text {
            id: title

            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: button.font
            color: button.prominent ? "white" : LuneTheme.text
            textFormat: Text.PlainText
        }
    }
}
