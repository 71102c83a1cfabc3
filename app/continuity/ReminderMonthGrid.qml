import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// The month's days with the chosen one marked. This file has no bound components on purpose:
// MonthGrid gives every day a context property, which Qt refuses (with a warning per day) when
// the delegate's context is a bound document's own.
MonthGrid {
    id: grid

    property int chosenDay

    delegate: Rectangle {
        id: cell

        required property var model

        readonly property bool chosen: model.day === grid.chosenDay && model.month === grid.month

        implicitWidth: 30
        implicitHeight: 26
        radius: 6
        color: chosen ? LuneTheme.accent : "transparent"

        Text {
            anchors.centerIn: parent
            text: cell.model.day
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: cell.chosen ? "white" : (cell.model.month === grid.month ? LuneTheme.text : LuneTheme.muted)
        }
    }
}
