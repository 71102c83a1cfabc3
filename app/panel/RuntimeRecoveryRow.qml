import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The opened panel's offer to restore Codex's live status, while it needs attention.
RowLayout {
    id: recovery

    required property CompactPanelModel panel

    visible: preview.needsAttention
    spacing: 12

    HoverPreviewModel {
        id: preview

        panel: recovery.panel
    }

    LuneSymbol {
        Layout.preferredWidth: 14
        Layout.preferredHeight: 14
        name: "exclamationmark.circle"
        color: LuneTheme.amber
    }
    Text {
        Layout.fillWidth: true
        text: preview.runtimeStatusText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: LuneTheme.secondary
        font.pixelSize: 11
    }
    PanelActionButton {
        objectName: "recoverRuntime"
        text: Localized.text("恢复实时状态")
        onClicked: preview.recover()
    }
}
