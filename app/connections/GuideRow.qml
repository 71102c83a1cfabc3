import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Connections

// One explanatory row of the getting-started guide: a marker, a title and its detail.
Rectangle {
    id: row

    required property gettingStartedRow content

    implicitHeight: layout.implicitHeight + 28
    radius: 13
    color: LuneTheme.faded(LuneTheme.raised, 0.25)

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.margins: 14
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 38
            implicitHeight: 38
            radius: 10
            color: LuneTheme.faded(LuneTheme.blue, 0.08)

            LuneSymbol {
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: row.content.symbol
                name: row.content.symbol ? row.content.marker : ""
                color: LuneTheme.blue
            }

            Text {
                anchors.centerIn: parent
                visible: !row.content.symbol
                text: row.content.marker
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.Medium
                color: LuneTheme.blue
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            Text {
                Layout.fillWidth: true
                text: row.content.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }

            Text {
                Layout.fillWidth: true
                text: row.content.detail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }
    }
}
