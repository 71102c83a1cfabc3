import QtQuick
import Ferrolune.Design

// The settings window's agents page: the connections page the shell hands in.
Item {
    id: body

    required property LuneViewContent content

    LuneViewLoader {
        anchors.fill: parent
        anchors.margins: 20
        content: body.content
    }
}
