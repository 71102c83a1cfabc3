import QtQuick
import Ferrolune.Design

// The card of one settings section: its rows stacked at full width, no title of its own.
Item {
    id: group

    default property alias content: rows.data

    implicitWidth: rows.implicitWidth
    implicitHeight: rows.implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: LuneTheme.faded(LuneTheme.surface, 0.6)
        border.width: 0.5
        border.color: LuneTheme.faded(LuneTheme.line, 0.55)
    }

    Column {
        id: rows

        width: group.width
        spacing: 0
    }
}
