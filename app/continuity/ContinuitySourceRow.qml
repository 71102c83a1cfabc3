pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// One linked session the store holds: its agent, title and update time, and for a Codex
// session what of its history was read. A click opens it in the session workspace.
AbstractButton {
    id: row

    required property var entry
    readonly property var lines: row.entry.kind === "session" ? [row.entry.updateLine].concat(row.entry.codexLines) : []

    objectName: "sourceRow"
    hoverEnabled: true
    padding: 10
    Accessible.name: row.entry.title

    PlainToolTip {
        shown: row.hovered
        openDelay: 600
        text: row.entry.help
    }

    background: Rectangle {
        radius: 8
        color: row.hovered ? LuneTheme.raised : LuneTheme.background
    }

    contentItem: RowLayout {
        spacing: 9

        ProviderMark {
            Layout.alignment: Qt.AlignVCenter
            provider: row.entry.provider
            size: 21
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            Text {
                Layout.fillWidth: true
                text: row.entry.title ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: LuneTheme.text
            }

            // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
            // No ids here: they would make the button's content item built at once.
            Column {
                Layout.fillWidth: true
                visible: row.lines.length > 0
                spacing: 5

                Repeater {
                    model: row.lines

                    Text {
                        required property string modelData

                        objectName: "sourceLine"
                        // Guarded: a line being destroyed has no parent.
                        width: parent?.width ?? 0
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 11
                        color: LuneTheme.secondary
                    }
                }
            }
        }

        Text {
            Layout.leftMargin: 4
            text: row.entry.providerName
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.secondary
        }

        LuneSymbol {
            Layout.preferredWidth: 10
            Layout.preferredHeight: 10
            name: "arrow.up.right"
            color: LuneTheme.secondary
        }
    }
}
