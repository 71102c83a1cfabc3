import QtQuick
import Ferrolune.Design

// A setting the application does not offer: a title with the info mark and why.
Column {
    id: row

    required property string title
    required property string detail
    property string rowId: ""

    width: parent ? parent.width : implicitWidth
    spacing: 6

    Row {
        spacing: 6

        LuneSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "info.circle"
            color: LuneTheme.text
        }

        Text {
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: LuneTheme.text
        }
    }

    Text {
        width: row.width
        text: row.detail
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.secondary
    }
}
