pragma ComponentBehavior: Bound

import QtQuick
import Ferrolune.Design
import Ferrolune.Settings

// The appearance on three cards, the glass depth and the interface animations.
Column {
    id: page

    required property SettingsWindowModel window
    readonly property string target: window.target

    spacing: 20

    // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
    Row {
        id: themeCards

        property string rowId: "theme"

        width: page.width
        spacing: 10

        Repeater {
            id: themeRepeater

            model: ["glass", "black", "codex"]

            SettingsThemeCard {
                required property string modelData
                required property int index

                objectName: "theme-" + modelData
                width: PixelShares.equalWidth(themeCards.width, themeCards.spacing, themeRepeater.count, index)
                // Centred on a whole pixel, as a layout centres a card shorter than the others.
                y: Math.round((themeCards.height - height) / 2)
                theme: modelData
                name: modelData === "glass" ? Localized.text("玻璃") : modelData === "black" ? Localized.text("黑色") : "Codex"
                selected: LuneAppearanceStore.selection === modelData
                onClicked: LuneAppearanceStore.select(modelData)
            }
        }
    }

    SettingsGroup {
        width: page.width

        SettingsRow {
            title: Localized.text("玻璃深度")
            rowId: "glass"
            target: page.target
            enabled: LuneAppearanceStore.selection === "glass"
            opacity: enabled ? 1 : 0.45

            SettingsSlider {
                objectName: "slider-glassDepth"
                width: 180
                from: SettingsChoices.lowest("glassDepth")
                to: SettingsChoices.highest("glassDepth")
                stepSize: 0.05
                value: LuneAppSettings.glassDepth
                Accessible.name: Localized.text("玻璃深度")
                onMoved: {
                    LuneAppSettings.setField("glassDepth", Math.round(value * 20) / 20)
                    value = Qt.binding(() => LuneAppSettings.glassDepth)
                }
            }
        }

        SettingsToggleRow {
            title: Localized.text("界面动效")
            rowId: "animation"
            target: page.target
            key: "animations"
        }
    }

    SettingsCaption {
        note: true
        text: Localized.text("桌面关闭动画或开启高对比度时，以桌面的设置为准。")
    }
}
