import QtQuick
import Ferrolune.Design

// A setting row that only shows a value.
SettingsRow {
    id: row

    required property string value

    Text {
        text: row.value
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: LuneTheme.secondary
    }
}
