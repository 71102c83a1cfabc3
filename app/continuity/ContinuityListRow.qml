import QtQuick
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// One record in the continuity list: title, last progress, its age, state and link count.
// One accessible element; a press selects the record.
Rectangle {
    id: row

    required property string recordId
    required property string title
    required property string lastProgress
    required property string age
    required property string stateLabel
    required property string stateTone
    required property int linkCount
    required property bool selected

    signal activated(string id)

    function tone(name) {
        return name === "blue" ? LuneTheme.blue : name === "amber" ? LuneTheme.amber : LuneTheme.secondary
    }

    objectName: "recordRow"
    implicitHeight: content.implicitHeight + 22
    radius: 8
    color: selected ? LuneTheme.faded(LuneTheme.accent, 0.075)
                    : (hover.hovered ? LuneTheme.faded(LuneTheme.raised, 0.8) : "transparent")
    border.width: selected ? 1 : 0
    border.color: LuneTheme.faded(LuneTheme.accent, 0.13)
    Accessible.role: Accessible.Button
    Accessible.name: title + " " + lastProgress + " " + age + " " + stateLabel + " " + linkCount
    Accessible.selected: selected
    Accessible.onPressAction: row.activated(row.recordId)

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: row.activated(row.recordId)
    }

    PlainToolTip {
        shown: hover.hovered && row.title !== ""
        openDelay: 600
        text: row.title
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
                name: "bookmark"
                color: LuneTheme.secondary
            }

            Text {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: Font.Medium
                color: LuneTheme.text
            }
        }

        Text {
            Layout.fillWidth: true
            text: row.lastProgress
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            color: LuneTheme.secondary
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 5

            Text {
                text: row.age
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary
            }

            Text {
                text: "·"
                font.pixelSize: 12
                color: LuneTheme.secondary
            }

            Text {
                objectName: "rowState"
                text: row.stateLabel
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: row.tone(row.stateTone)
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 2
            }

            LuneSymbol {
                Layout.preferredWidth: 10
                Layout.preferredHeight: 10
                name: "link"
                color: LuneTheme.secondary
            }

            Text {
                objectName: "linkCount"
                text: String(row.linkCount)
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }
    }
}
