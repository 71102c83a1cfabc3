import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// One session of the workbench list: agent, title and project, phase, and how long ago.
Item {
    id: row

    required property int index
    required property string provider
    required property string title
    required property string projectName
    required property string phase
    required property double updatedAt
    property double now
    property bool last: false

    implicitHeight: 58

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        ProviderMark {
            Layout.alignment: Qt.AlignVCenter
            provider: row.provider
            size: 26
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: LuneTheme.text
                font.pixelSize: 14
                font.weight: Font.Medium
            }

            Text {
                Layout.fillWidth: true
                visible: row.projectName.length > 0
                text: row.projectName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: LuneTheme.muted
                font.pixelSize: 12
            }
        }

        PhaseBadge {
            Layout.alignment: Qt.AlignVCenter
            phase: row.phase
        }

        Text {
            Layout.preferredWidth: 96
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: Lune.languageRevision, LuneTexts.relativeTime(row.updatedAt, row.now)
            textFormat: Text.PlainText
            color: LuneTheme.muted
            font.pixelSize: 12
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        height: 1
        visible: !row.last
        color: LuneTheme.line
    }
}
