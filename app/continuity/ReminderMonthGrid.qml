import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// The month's days with the chosen one marked, each day a named, selectable list item a screen
// reader can choose. This file has no bound components on purpose: MonthGrid gives every day a
// context property, which Qt refuses (with a warning per day) when the delegate's context is a
// bound document's own.
MonthGrid {
    id: grid

    property int chosenDay

    // A control's own role wins over one set here in Qt 6.4; the name stays.
    Accessible.name: Localized.text("提醒日期")

    delegate: Rectangle {
        id: cell

        required property var model

        readonly property bool chosen: model.day === grid.chosenDay && model.month === grid.month

        implicitWidth: 30
        implicitHeight: 26
        radius: 6
        color: chosen ? LuneTheme.accent : "transparent"
        Accessible.role: Accessible.ListItem
        // The whole date in the calendar's language, weekday included, as a reader says it.
        Accessible.name: cell.model.date.toLocaleDateString(grid.locale, Locale.LongFormat) // qmllint disable type
        Accessible.selectable: true
        Accessible.selected: cell.chosen
        // A reader's press chooses the day as a click does. The calendar is reached by its id,
        // which qmllint cannot follow into a handler of an unbound delegate.
        Accessible.onPressAction: grid.clicked(cell.model.date) // qmllint disable unqualified

        Text {
            anchors.centerIn: parent
            text: cell.model.day
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: cell.chosen ? "white" : (cell.model.month === grid.month ? LuneTheme.text : LuneTheme.muted)
        }
    }
}
