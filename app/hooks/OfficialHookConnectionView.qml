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
    // The hook provider's raw value (AgentHookProvider's names).
    required property string provider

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
                text: Localized.text("官方事件接入")
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            HookProgress { visible: card.busy }
        }
        Text {
            text: card.statusText
            font.pixelSize: 12
            font.weight: Font.Medium
            color: LuneTheme.text
            textFormat: Text.PlainText
        }
        Text {
            Layout.fillWidth: true
            text: card.capabilityText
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
            text: Localized.text("同时读取条件额度（可选）")
            checked: card.enableQuota
            onToggled: card.enableQuota = checked
        }
        Text {
            visible: card.offersQuota
            Layout.fillWidth: true
            text: Localized.text("额度取自官方状态栏数据，通常需要 Pro/Max 或支持的网关，并在会话收到首个 API 响应后才出现。缺失或过期时不会显示为零。")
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
                text: card.previewTitle
                onClicked: card.requestPreview()
            }
            LuneButton {
                objectName: "pauseButton"
                visible: card.enabled
                text: Localized.text("暂停采集")
                onClicked: card.pause()
            }
            LuneButton {
                objectName: "removalButton"
                text: Localized.text("预览移除")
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
            objectName: "backupButton"
            visible: card.hasBackup
            text: Localized.text("查看私有备份目录")
            font.pixelSize: 11
            onClicked: card.openBackupFolder()
        }
        OpenRefusalNote {
            Layout.fillWidth: true
            text: card.backupRefusal
        }
    }

    OfficialHookChangePreview {
        card: card
    }
}
