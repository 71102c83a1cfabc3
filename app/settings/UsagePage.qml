import QtQuick
import Ferrolune.Design
import Ferrolune.Settings

// How quota shows in the briefing; usable only while the usage feature is on.
Column {
    id: page

    required property SettingsWindowModel window
    readonly property string target: window.target

    spacing: 18

    SettingsGroup {
        objectName: "usageGroup"
        width: page.width
        enabled: Localized.current(LuneAppSettings.value, LuneAppSettings.featureEnabled("usage"))

        SettingsToggleRow {
            title: Localized.text("简报显示额度")
            rowId: "quotaHeader"
            target: page.target
            key: "quotaInHeader"
        }

        SettingsToggleRow {
            title: Localized.text("显示剩余额度")
            rowId: "quotaDirection"
            target: page.target
            key: "quotaRemaining"
        }

        SettingsToggleRow {
            title: Localized.text("显示重置倒计时")
            rowId: "countdown"
            target: page.target
            key: "quotaCountdown"
        }
    }

    SettingsCaption {
        note: true
        text: Localized.text("可用账户由已连接来源提供；Token、额度与费用分别呈现。")
    }

    SettingsUnavailableRow {
        rowId: "cost"
        title: Localized.text("成本与预算")
        detail: Localized.text("当前来源没有可靠费用数据，暂不提供成本估算或预算提醒。")
    }
}
