import QtQuick
import Ferrolune.Design
import Ferrolune.Settings

// The two ways in (one always stays) and the screen of the top panel.
Column {
    id: page

    required property SettingsWindowModel window
    // The connected screens, {id, label}, as the shell names them.
    property var screens: []
    readonly property string target: window.target

    spacing: 18

    SettingsGroup {
        width: page.width

        SettingsToggleRow {
            title: Localized.text("顶部面板入口")
            rowId: "notchEnabled"
            target: page.target
            key: "notchEnabled"
        }

        SettingsToggleRow {
            title: Localized.text("托盘图标入口")
            rowId: "menuBar"
            target: page.target
            key: "menuBarEnabled"
        }

        SettingsPickerRow {
            title: Localized.text("顶部面板所在显示器")
            rowId: "display"
            target: page.target
            key: "displayID"
            pickerWidth: 200
            choices: Localized.current(Localized.language, SettingsChoices.displays(page.screens))
        }
    }

    SettingsCaption {
        note: true
        text: Localized.text("断开所选显示器时会自动回到可用屏幕。始终保留至少一个入口。")
    }
}
