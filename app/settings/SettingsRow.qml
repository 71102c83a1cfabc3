import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// One setting: its title, a flexible space, its control; lit blue while the search target
// is this row.
Rectangle {
    id: row

    required property string title
    property string rowId: ""
    property string target: ""
    default property alias control: slot.data

    width: parent ? parent.width : implicitWidth
    implicitWidth: layout.implicitWidth + 28
    implicitHeight: layout.implicitHeight + 24
    color: rowId !== "" && target === rowId ? LuneTheme.faded(LuneTheme.blue, 0.1) : "transparent"

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        Text {
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: LuneTheme.text
        }

        Row {
            id: slot

            spacing: 8
        }
    }
}
