import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Hooks
import Ferrolune.Workbench

// An agent's official-hook section in its connection card, with Claude Code's status-line
// quota choice below it.
ColumnLayout {
    id: slot

    required property WorkbenchStore store
    required property string provider
    // Claude Code's card also shows the status-line quota choice.
    property bool quota: false

    spacing: 12

    OfficialHookConnectionView {
        Layout.fillWidth: true
        store: slot.store
        provider: slot.provider
    }

    LuneViewLoader {
        Layout.fillWidth: true
        active: slot.quota
        visible: active && item !== null && (item as Item).visible
        file: "qrc:/qt/qml/Ferrolune/Hooks/OfficialHookQuotaSelectionView.qml"
        properties: ({ "store": slot.store })
    }
}
