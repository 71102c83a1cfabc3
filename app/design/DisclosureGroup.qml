import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// A titled section that opens on a click; collapsed at first. With a count, the number stands
// at the trailing end of the title row.
ColumnLayout {
    id: group

    required property string title
    property bool expanded: false
    // Shown at the trailing end when 0 or more.
    property int count: -1
    property int pixelSize: 11
    property int weight: Font.Normal
    property color titleColor: LuneTheme.text
    // Space between the title row and the content.
    property real contentSpacing: 6
    default property alias content: body.data

    spacing: 0
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        Text {
            objectName: "disclosureTitle"
            Layout.fillWidth: group.count >= 0
            text: (group.expanded ? "▾ " : "▸ ") + group.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: group.pixelSize
            font.weight: group.weight
            color: group.titleColor
            Accessible.role: Accessible.Button
            Accessible.name: group.title

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: group.expanded = !group.expanded
            }
        }

        Text {
            objectName: "disclosureCount"
            visible: group.count >= 0
            text: String(group.count)
            textFormat: Text.PlainText
            font.pixelSize: Math.max(group.pixelSize - 1, 10)
            color: LuneTheme.secondary
        }
    }

    ColumnLayout {
        id: body
        visible: group.expanded
        Layout.fillWidth: true
        Layout.topMargin: group.contentSpacing
        Layout.leftMargin: 12
        spacing: 8
    }
}
