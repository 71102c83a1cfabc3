import QtQuick
import Ferrolune.Design

// A card: its content inset by 18 on a rounded surface with a hairline border.
Item {
    id: card

    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width + 36
    implicitHeight: holder.childrenRect.height + 36

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: LuneTheme.surface
        border.width: 0.5
        border.color: LuneTheme.faded(LuneTheme.line, 0.7)
    }

    Item {
        id: holder

        anchors.fill: parent
        anchors.margins: 18
    }
}
