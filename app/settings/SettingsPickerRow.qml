import QtQuick
import Ferrolune.Design
import Ferrolune.Settings

// A setting row with a menu of fixed choices over one field; a stored value outside the
// choices shows no selection until one is chosen.
SettingsRow {
    id: row

    required property string key
    required property var choices
    property int pickerWidth: 140

    LuneComboBox {
        id: picker

        objectName: "picker-" + row.key
        width: row.pickerWidth
        model: row.choices
        currentIndex: SettingsChoices.indexOf(row.choices, LuneAppSettings.value[row.key])
        Accessible.name: row.title
        onActivated: index => {
            LuneAppSettings.setField(row.key, row.choices[index].value)
            currentIndex = Qt.binding(() => SettingsChoices.indexOf(row.choices, LuneAppSettings.value[row.key]))
        }
    }
}
