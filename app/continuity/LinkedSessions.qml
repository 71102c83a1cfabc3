pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// The linked sessions of a record, in its order: a row per session the store holds, an
// "unavailable" label per other id; a note above them, or the empty text without any.
ColumnLayout {
    id: section

    required property ContinuityDetailsModel detailsModel
    readonly property var entries: section.detailsModel.linkedEntries
    required property string note
    required property string emptyText

    signal opened(string id)

    spacing: 8

    Text {
        objectName: "linkedNote"
        Layout.fillWidth: true
        visible: section.entries.length > 0
        text: section.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.secondary
    }

    Text {
        objectName: "noLinked"
        Layout.fillWidth: true
        visible: section.entries.length === 0
        text: section.emptyText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: LuneTheme.secondary
    }

    // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
    Column {
        id: entryRows

        Layout.fillWidth: true
        visible: entryRepeater.count > 0
        spacing: section.spacing

        Repeater {
            id: entryRepeater

            model: section.detailsModel.linkedEntries

            ColumnLayout {
                id: entry

                required property linkedSessionEntry modelData

                width: entryRows.width
                spacing: 0

                RowLayout {
                    objectName: "unavailableEntry"
                    Layout.fillWidth: true
                    visible: entry.modelData.kind !== "session"
                    spacing: 6

                    LuneSymbol {
                        Layout.preferredWidth: 13
                        Layout.preferredHeight: 13
                        name: "link.badge.plus"
                        color: LuneTheme.secondary
                    }

                    Text {
                        Layout.fillWidth: true
                        text: entry.modelData.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: LuneTheme.secondary
                    }
                }

                ContinuitySourceRow {
                    Layout.fillWidth: true
                    visible: entry.modelData.kind === "session"
                    entry: entry.modelData
                    onClicked: section.opened(entry.modelData.id)
                }
            }
        }
    }
}
