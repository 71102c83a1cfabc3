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

    // Counted rather than listed: a language switch publishes new entries of equal number, so
    // the entries take their texts in place and this layout never holds one the switch destroyed.
    Repeater {
        model: section.entries.length

        ColumnLayout {
            id: entry

            required property int index
            readonly property linkedSessionEntry modelData: section.detailsModel.linkedAt(section.detailsModel.linkedEntries, index)

            Layout.fillWidth: true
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
