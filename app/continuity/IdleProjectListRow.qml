pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// One idle project: folder, name and agents; its latest conversation; idle days and count.
Rectangle {
    id: row

    required property var project

    signal activated(string id)

    objectName: "idleRow"
    implicitHeight: content.implicitHeight + 22
    radius: 8
    color: project.selected ? LuneTheme.faded(LuneTheme.accent, 0.075)
                            : (hover.hovered ? LuneTheme.faded(LuneTheme.raised, 0.8) : "transparent")
    border.width: project.selected ? 1 : 0
    border.color: LuneTheme.faded(LuneTheme.accent, 0.13)
    Accessible.role: Accessible.Button
    Accessible.name: [project.displayName, project.latestTitle, project.idleDays, project.sessions].join(" ")
    Accessible.selected: project.selected
    Accessible.onPressAction: row.activated(row.project.id)

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: row.activated(row.project.id)
    }

    PlainToolTip {
        shown: hover.hovered
        openDelay: 600
        text: row.project.displayName
    }

    ColumnLayout {
        id: content

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 7

        RowLayout {
            Layout.fillWidth: true
            spacing: 7

            LuneSymbol {
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                name: "folder"
                color: LuneTheme.secondary
            }

            Text {
                Layout.fillWidth: true
                text: row.project.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: Font.Medium
                color: LuneTheme.text
            }

            // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
            Row {
                visible: markRepeater.count > 0
                spacing: 7

                Repeater {
                    id: markRepeater

                    model: row.project.providers

                    ProviderMark {
                        required property string modelData

                        objectName: "idleProviderMark"
                        provider: modelData
                        size: 14
                    }
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: row.project.latestTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            color: LuneTheme.secondary
        }

        RowLayout {
            spacing: 5

            Text {
                objectName: "idleDays"
                text: row.project.idleDays
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.amber
            }

            Text {
                text: "·"
                font.pixelSize: 12
                color: LuneTheme.secondary
            }

            Text {
                text: row.project.sessions
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }
    }
}
