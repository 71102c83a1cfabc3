import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// One entry of the application menu: its title, and the key that does the same beside it.
LuneMenuItem {
    id: menuItem

    required property string title
    required property string shortcut
    required property bool separator

    text: title
    height: separator ? 9 : implicitHeight

    contentItem: Item {
        implicitWidth: 240
        implicitHeight: menuItem.separator ? 1 : 22

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            visible: menuItem.separator
            // The line colour is nearly clear under glass.
            color: LuneTheme.faded(LuneTheme.secondary, 0.3)
        }

        RowLayout {
            anchors.fill: parent
            visible: !menuItem.separator
            spacing: 24

            Text {
                Layout.fillWidth: true
                text: menuItem.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: menuItem.highlighted ? "white" : LuneTheme.text
                font.pixelSize: 13
            }

            Text {
                text: menuItem.shortcut
                textFormat: Text.PlainText
                color: menuItem.highlighted ? "white" : LuneTheme.muted
                font.pixelSize: 12
            }
        }
    }
}
