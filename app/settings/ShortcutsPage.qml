pragma ComponentBehavior: Bound

import QtQuick
import Ferrolune.Design
import Ferrolune.Settings

// The panel's global shortcut (the shell's recorder control), the fixed in-app shortcuts and
// approval prompts, which have none.
Column {
    id: page

    required property SettingsWindowModel window
    // The key-recording control; the shell makes it.
    property LuneViewContent recorder: null
    readonly property string target: window.target

    spacing: 18

    SettingsGroup {
        width: page.width

        SettingsRow {
            title: Localized.text("展开或收起顶部面板")
            rowId: "shortcut"
            target: page.target

            LuneViewLoader {
                content: page.recorder
            }
        }
    }

    Text {
        objectName: "shortcutError"
        width: page.width
        visible: LuneAppSettings.shortcutError !== ""
        text: Localized.display(LuneAppSettings.shortcutError)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.amber
    }

    SettingsCaption {
        text: Localized.text("应用内快捷键")
    }

    SettingsGroup {
        width: page.width

        Repeater {
            model: [
                { id: "settingsShortcut", title: "设置", keys: "Ctrl+," },
                { id: "workbenchShortcut", title: "工作台", keys: "Ctrl+1" },
                { id: "quitShortcut", title: "退出", keys: "Ctrl+Q" }
            ]

            SettingsInfoRow {
                required property var modelData

                title: Localized.text(modelData.title)
                rowId: modelData.id
                target: page.target
                value: modelData.keys
            }
        }
    }

    SettingsCaption {
        note: true
        text: Localized.text("录制时按 Escape 取消。与其他应用冲突的组合不会保存。")
    }

    SettingsUnavailableRow {
        rowId: "approval"
        title: Localized.text("提示审批")
        detail: Localized.text("当前连接为只读；允许、拒绝与始终允许尚不提供。")
    }
}
