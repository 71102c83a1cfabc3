import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// The design system's button with a symbol before its text.
LuneButton {
    id: button

    required property string symbol

    contentItem: RowLayout {
        spacing: 6

        LuneSymbol {
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            name: button.symbol
            color: button.prominent ? "white" : LuneTheme.text
        }
        Text {
            text: button.text
            font: button.font
            color: button.prominent ? "white" : LuneTheme.text
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
        }
    }
}
