import QtQuick
import Ferrolune.Design

// A setting row whose switch edits one Boolean field of the settings, by its JSON key.
SettingsRow {
    id: row

    required property string key

    LuneSwitch {
        id: toggle

        objectName: "toggle-" + row.key
        text: row.title
        checked: LuneAppSettings.value[row.key] === true
        onToggled: {
            LuneAppSettings.setField(row.key, checked)
            // A refused write publishes nothing: show the stored value again.
            checked = Qt.binding(() => LuneAppSettings.value[row.key] === true)
        }
    }
}
