import QtQuick
import Ferrolune.Design
import Ferrolune.Settings

// The four limits from fixed lists, the limits not offered, and the reset.
Column {
    id: page

    required property SettingsWindowModel window
    readonly property string target: window.target

    spacing: 18

    SettingsGroup {
        width: page.width

        SettingsPickerRow {
            title: Localized.text("可见对话数量")
            rowId: "limit"
            target: page.target
            key: "sessionLimit"
            choices: Localized.current(Localized.language, SettingsChoices.advanced("sessionLimit"))
        }

        SettingsPickerRow {
            title: Localized.text("每条消息显示上限")
            rowId: "message"
            target: page.target
            key: "messageLimit"
            pickerWidth: 156
            choices: Localized.current(Localized.language, SettingsChoices.advanced("messageLimit"))
        }

        SettingsPickerRow {
            title: Localized.text("来源刷新间隔")
            rowId: "refresh"
            target: page.target
            key: "refreshSeconds"
            choices: Localized.current(Localized.language, SettingsChoices.advanced("refreshSeconds"))
        }

        SettingsPickerRow {
            title: Localized.text("已完成任务保留")
            rowId: "retention"
            target: page.target
            key: "finishedRetention"
            choices: Localized.current(Localized.language, SettingsChoices.advanced("finishedRetention"))
        }
    }

    SettingsCaption {
        note: true
        text: Localized.text("显示上限用于对话列表、看板和独立对话。保留时间只影响看板中的已完成列。")
    }

    SettingsUnavailableRow {
        rowId: "unsupportedLimits"
        title: Localized.text("工具、计划与子任务限制")
        detail: Localized.text("来源未提供独立的这些数据分区，当前不设无效上限。")
    }

    LuneButton {
        objectName: "resetButton"
        property string rowId: "reset"
        text: Localized.text("恢复界面默认设置…")
        onClicked: page.window.resetConfirmation = true
    }
}
