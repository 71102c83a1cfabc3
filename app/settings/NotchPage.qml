import QtQuick
import Ferrolune.Design
import Ferrolune.Settings

// The top panel's widths, hover briefing and its delay, and what briefings show.
Column {
    id: page

    required property SettingsWindowModel window
    readonly property string target: window.target
    // The stored settings by field: a map, whose keys qmllint cannot know.
    readonly property var settings: LuneAppSettings.value

    spacing: 18

    SettingsGroup {
        width: page.width

        SettingsSliderRow {
            title: Localized.text("展开宽度")
            rowId: "width"
            target: page.target
            key: "notchWidth"
        }

        SettingsSliderRow {
            title: Localized.text("简报宽度")
            rowId: "hoverWidth"
            target: page.target
            key: "hoverWidth"
        }

        SettingsSliderRow {
            title: Localized.text("收起内容宽度")
            rowId: "resident"
            target: page.target
            key: "residentWidth"
        }

        SettingsToggleRow {
            title: Localized.text("悬停简报")
            rowId: "hover"
            target: page.target
            key: "hoverEnabled"
        }

        SettingsRow {
            title: Localized.text("移出后收起延迟")
            rowId: "delay"
            target: page.target

            SettingsSlider {
                objectName: "slider-hoverDelay"
                Accessible.name: Localized.text("移出后收起延迟")
                anchors.verticalCenter: parent.verticalCenter
                width: 160
                from: SettingsChoices.lowest("hoverDelay")
                to: SettingsChoices.highest("hoverDelay")
                stepSize: 0.05
                value: page.settings.hoverDelay
                onMoved: {
                    LuneAppSettings.setField("hoverDelay", Math.round(value * 20) / 20)
                    value = Qt.binding(() => page.settings.hoverDelay)
                }
            }

            Text {
                objectName: "delayText"
                anchors.verticalCenter: parent.verticalCenter
                // "0.25 seconds" is wider than "0.25 秒": the slider moves over rather than under it.
                width: Math.max(60, implicitWidth)
                text: Localized.current(Localized.language, SettingsChoices.delayText(page.settings.hoverDelay))
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                font.pixelSize: 12
                font.family: "monospace"
                color: LuneTheme.text
            }
        }

        SettingsToggleRow {
            title: Localized.text("模型名称")
            rowId: "models"
            target: page.target
            key: "showModels"
        }

        SettingsToggleRow {
            title: Localized.text("进程资源")
            rowId: "resources"
            target: page.target
            key: "showResources"
        }
    }

    SettingsCaption {
        note: true
        text: Localized.text("简报只显示任务、状态、用量与运行信息；正文在独立对话中按需打开。")
    }
}
