import QtQuick
import Ferrolune.Design
import Ferrolune.Settings

// The four limits from fixed lists, the limits not offered, and the reset.
Column {
    id: page

    required property SettingsWindowModel window
    readonly property string target: window.target

    function t(key) {
        return Lune.languageRevision, LuneTexts.localized(key)
    }

    spacing: 18

    SettingsGroup {
        width: page.width

        SettingsPickerRow {
            title: page.t("可见对话数量")
            rowId: "limit"
            target: page.target
            key: "sessionLimit"
            choices: (Lune.languageRevision, SettingsChoices.advanced("sessionLimit"))
        }

        SettingsPickerRow {
            title: page.t("每条消息显示上限")
            rowId: "message"
            target: page.target
            key: "messageLimit"
            pickerWidth: 156
            choices: (Lune.languageRevision, SettingsChoices.advanced("messageLimit"))
        }

        SettingsPickerRow {
            title: page.t("来源刷新间隔")
            rowId: "refresh"
            target: page.target
            key: "refreshSeconds"
            choices: (Lune.languageRevision, SettingsChoices.advanced("refreshSeconds"))
        }

        SettingsPickerRow {
            title: page.t("已完成任务保留")
            rowId: "retention"
            target: page.target
            key: "finishedRetention"
            choices: (Lune.languageRevision, SettingsChoices.advanced("finishedRetention"))
        }
    }

    SettingsCaption {
        note: true
        text: page.t("显示上限用于对话列表、看板和独立对话。保留时间只影响看板中的已完成列。")
    }

    SettingsUnavailableRow {
        rowId: "unsupportedLimits"
        title: page.t("工具、计划与子任务限制")
        detail: page.t("来源未提供独立的这些数据分区，当前不设无效上限。")
    }

    LuneButton {
        objectName: "resetButton"
        property string rowId: "reset"
        text: page.t("恢复界面默认设置…")
        onClicked: page.window.resetConfirmation = true
    }
}
