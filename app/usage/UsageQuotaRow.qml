import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Usage

// One quota window: its value, a bar coloured by what is left, and the detail line.
ColumnLayout {
    id: row

    required property usageQuotaWindowRow quota

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Text {
            Layout.alignment: Qt.AlignBaseline
            text: row.quota.label
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: LuneTheme.text
        }
        Item {
            Layout.fillWidth: true
        }
        Text {
            objectName: "quotaValue"
            Layout.alignment: Qt.AlignBaseline
            Layout.maximumWidth: row.width * 0.7
            text: row.quota.value
            textFormat: Text.PlainText
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 17
            elide: Text.ElideRight
            font.pixelSize: 24
            font.weight: Font.Medium
            color: row.quota.known ? LuneTheme.text : LuneTheme.secondary
        }
        Text {
            Layout.alignment: Qt.AlignBaseline
            visible: row.quota.known
            text: row.quota.unit
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.text
        }
    }
    Rectangle {
        objectName: "quotaBar"
        Layout.fillWidth: true
        visible: row.quota.hasBar
        implicitHeight: 6
        radius: 3
        color: LuneTheme.faded(LuneTheme.line, 0.8)
        Accessible.role: Accessible.ProgressBar
        Accessible.name: row.quota.barName
        Accessible.description: row.quota.barValue

        Rectangle {
            width: parent.width * Math.max(0, Math.min(100, row.quota.percent)) / 100
            height: parent.height
            radius: 3
            color: row.quota.tintColor
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Text {
            text: row.quota.detail
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.secondary
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        Text {
            objectName: "resetText"
            text: row.quota.reset
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.secondary
        }
    }
}
