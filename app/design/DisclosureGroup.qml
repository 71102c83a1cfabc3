import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// A titled section that opens on a click; collapsed at first.
ColumnLayout {
    id: group

    required property string title
    property bool expanded: false
    default property alias content: body.data

    spacing: 6

    Text {
        text: (group.expanded ? "▾ " : "▸ ") + group.title
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: LuneTheme.text
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: group.expanded = !group.expanded
        }
    }
    ColumnLayout {
        id: body
        visible: group.expanded
        Layout.fillWidth: true
        Layout.leftMargin: 12
        spacing: 8
    }
}
