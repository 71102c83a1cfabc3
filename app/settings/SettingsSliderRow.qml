import QtQuick
import Ferrolune.Design
import Ferrolune.Settings

// A setting row with a slider in steps of 10 over one number field, across what a loaded
// settings file may hold, and the stored value as a whole number.
SettingsRow {
    id: row

    required property string key
    readonly property real from: SettingsChoices.lowest(key)
    readonly property real to: SettingsChoices.highest(key)

    SettingsSlider {
        id: slider

        objectName: "slider-" + row.key
        anchors.verticalCenter: parent.verticalCenter
        width: 160
        from: row.from
        to: row.to
        stepSize: 10
        value: LuneAppSettings.value[row.key]
        Accessible.name: row.title
        onMoved: {
            // Keys step from an off-grid value (the default 292): land on the grid again.
            const stepped = row.from + Math.round((value - row.from) / stepSize) * stepSize
            LuneAppSettings.setField(row.key, Math.min(row.to, Math.max(row.from, stepped)))
            value = Qt.binding(() => LuneAppSettings.value[row.key])
        }
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        text: SettingsChoices.wholeNumber(LuneAppSettings.value[row.key])
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        font.pixelSize: 12
        font.family: "monospace"
        color: LuneTheme.text
    }
}
