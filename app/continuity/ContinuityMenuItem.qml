import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// A menu item on the theme's colours; `checkmark` shows the check symbol beside the text.
MenuItem {
    id: item

    property bool checkmark: false

    implicitHeight: 28
    leftPadding: 10
    rightPadding: 10
    opacity: enabled ? 1 : 0.45

    contentItem: RowLayout {
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: item.text
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: LuneTheme.text
            elide: Text.ElideRight
        }

        LuneSymbol {
            objectName: "checkmark"
            visible: item.checkmark
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            name: "checkmark"
            color: LuneTheme.accent
        }
    }

    background: Rectangle {
        radius: 5
        color: item.highlighted ? LuneTheme.faded(LuneTheme.accent, 0.16) : "transparent"
    }
}
