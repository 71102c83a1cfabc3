import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Hooks
import Ferrolune.Workbench

// One agent's official hook card: its registration state, what the official events give, and the
// preview, pause and removal of its hooks. Presents the change preview while a plan of this agent
// is pending.
Rectangle {
    id: root

    required property WorkbenchStore store
    // The hook provider's raw value: "claude", "cursor", "qwen", "qoder", "kimi" or "codebuddy".
    required property string provider
    readonly property var texts: card.texts

    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: LuneTheme.faded(LuneTheme.raised, 0.3)

    OfficialHookCardModel {
        id: card
        store: root.store
        provider: root.provider
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        RowLayout {
            Layout.fillWidth: true

            LuneSymbol {
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                name: "link"
                color: LuneTheme.text
            }
            Text {
                text: root.texts.title
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            HookProgress { visible: card.busy }
        }
        Text {
            text: root.texts.status
            font.pixelSize: 12
            font.weight: Font.Medium
            color: LuneTheme.text
            textFormat: Text.PlainText
        }
        Text {
            Layout.fillWidth: true
            text: root.texts.capability
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        HookCheckBox {
            objectName: "quotaToggle"
            visible: card.offersQuota
            Layout.fillWidth: true
            enabled: !card.busy
            text: root.texts.quotaToggle
            checked: card.enableQuota
            onToggled: card.enableQuota = checked
        }
        Text {
            visible: card.offersQuota
            Layout.fillWidth: true
            text: root.texts.quotaNote
            font.pixelSize: 11
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            enabled: !card.busy

            LuneButton {
                objectName: "previewButton"
                prominent: true
                text: root.texts.firstButton
                onClicked: card.requestPreview()
            }
            LuneButton {
                objectName: "pauseButton"
                visible: card.enabled
                text: root.texts.pause
                onClicked: card.pause()
            }
            LuneButton {
                objectName: "removalButton"
                text: root.texts.removal
                onClicked: card.requestRemoval()
            }
        }
        Text {
            objectName: "errorLine"
            visible: card.errorText.length > 0
            Layout.fillWidth: true
            text: card.errorText
            font.pixelSize: 12
            color: LuneTheme.amber
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        LuneButton {
            visible: card.hasBackup
            text: root.texts.backup
            font.pixelSize: 11
            onClicked: card.openBackupFolder()
        }
    }

    OfficialHookChangePreview {
        card: card
    }
}
