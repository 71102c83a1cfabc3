import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// A check box in the theme's colours.
CheckBox {
    id: box

    font.pixelSize: 13
    indicator: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        x: box.leftPadding
        y: (box.height - height) / 2
        radius: 4
        color: box.checked ? LuneTheme.accent : Qt.alpha(LuneTheme.raised, 0.35)
        border.width: box.checked ? 0 : 1
        border.color: Qt.alpha(LuneTheme.muted, 0.35)

        Text {
            anchors.centerIn: parent
            visible: box.checked
            text: "✓"
            color: "white"
            font.pixelSize: 12
            textFormat: Text.PlainText
        }
    }
    contentItem: Text {
        leftPadding: box.indicator.width + box.spacing
        text: box.text
        font: box.font
        color: LuneTheme.text
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }
}
