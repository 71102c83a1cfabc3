import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// A check box on the theme's colours whose label is an agent's mark and a wrapping title.
CheckBox {
    id: box

    property string provider

    spacing: 7
    indicator: Rectangle {
        x: box.leftPadding
        y: (box.height - height) / 2
        implicitWidth: 16
        implicitHeight: 16
        radius: 4
        color: box.checked ? LuneTheme.accent : LuneTheme.surface
        border.width: 1
        border.color: box.checked ? LuneTheme.accent : LuneTheme.line

        LuneSymbol {
            anchors.centerIn: parent
            width: 12
            height: 12
            visible: box.checked
            name: "checkmark"
            color: "white"
        }
    }
    contentItem: RowLayout {
        spacing: 7

        Item {
            implicitWidth: box.indicator.width
        }

        ProviderMark {
            provider: box.provider
            size: 18
        }

        Text {
            Layout.fillWidth: true
            text: box.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: LuneTheme.text
        }
    }
}
