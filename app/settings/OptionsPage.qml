pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Settings

// Features, language and clock, and the start at login.
Column {
    id: page

    required property SettingsWindowModel window
    // Read when the window was made and after each use of the switch.
    required property LoginItemModel login
    readonly property string target: window.target

    spacing: 20

    // The texts above the language menu wrap to other heights in each language: after a switch
    // the page scrolls by as much as the menu moved, so that it stays under the pointer.
    property real languageMenuTop: NaN

    function scroller(): Item {
        for (let item = page.parent; item; item = item.parent) {
            if (item.flickableDirection !== undefined)
                return item
        }
        return null
    }

    function holdLanguageMenu() {
        const flickable = page.scroller()
        page.languageMenuTop = flickable ? languagePicker.mapToItem(flickable, 0, 0).y : NaN
        languageMenuHeld.restart()
    }

    onPositioningComplete: {
        const flickable = page.scroller()
        if (isNaN(page.languageMenuTop) || !flickable)
            return
        const moved = languagePicker.mapToItem(flickable, 0, 0).y - page.languageMenuTop
        flickable.contentY = Math.max(0, Math.min(flickable.contentY + moved,
                                                  flickable.contentHeight - flickable.height))
    }

    // The page settles in a few passes after a switch; then scrolling is the user's again.
    Timer {
        id: languageMenuHeld

        interval: 400
        onTriggered: page.languageMenuTop = NaN
    }

    SettingsCaption {
        text: Localized.text("功能")
    }

    // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
    Grid {
        id: featureTiles

        width: page.width
        columns: 2
        columnSpacing: 10
        rowSpacing: 10

        Repeater {
            // The one table of features; it does not change with the language.
            model: SettingsChoices.features()

            Rectangle {
                id: tile

                required property settingsFeature modelData
                required property int index
                readonly property string rowId: modelData.id

                width: PixelShares.equalWidth(featureTiles.width, featureTiles.columnSpacing, featureTiles.columns,
                                              index % featureTiles.columns)
                implicitHeight: tileRow.implicitHeight + 26
                radius: 12
                color: page.target === rowId ? LuneTheme.faded(LuneTheme.blue, 0.1)
                                             : LuneTheme.faded(LuneTheme.raised, 0.35)

                RowLayout {
                    id: tileRow

                    anchors.fill: parent
                    anchors.margins: 13
                    spacing: 8

                    LuneSymbol {
                        Layout.preferredWidth: 15
                        Layout.preferredHeight: 15
                        name: tile.modelData.symbol
                        color: LuneTheme.text
                    }

                    Text {
                        Layout.fillWidth: true
                        text: Localized.text(tile.modelData.titleKey)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: LuneTheme.text
                    }

                    LuneSwitch {
                        objectName: "feature-" + tile.rowId
                        text: Localized.text(tile.modelData.titleKey)
                        checked: Localized.current(LuneAppSettings.value, LuneAppSettings.featureEnabled(tile.rowId))
                        onToggled: {
                            LuneAppSettings.setFeatureEnabled(tile.rowId, checked)
                            checked = Qt.binding(() => Localized.current(LuneAppSettings.value, LuneAppSettings.featureEnabled(tile.rowId)))
                        }
                    }
                }
            }
        }
    }

    SettingsCaption {
        note: true
        font.pixelSize: 11
        text: Localized.text("关闭快捷命令会停止由 Ferrolune 启动的命令；关闭终端工作区会取消尚未打开的项目，已交给终端的窗口由你管理。")
    }

    SettingsCaption {
        text: Localized.text("语言与时间")
    }

    SettingsGroup {
        width: page.width

        SettingsRow {
            title: Localized.text("应用语言")
            rowId: "language"
            target: page.target

            LuneLanguagePicker {
                id: languagePicker

                objectName: "languagePicker"
                onActivated: page.holdLanguageMenu()
            }
        }

        SettingsPickerRow {
            title: Localized.text("时钟格式")
            rowId: "clock"
            target: page.target
            key: "clock"
            pickerWidth: 136
            choices: Localized.current(Localized.language, SettingsChoices.clock())
        }
    }

    SettingsCaption {
        note: true
        font.pixelSize: 11
        text: Localized.text("语言更改立即生效；保存的内容保持原样。")
    }

    SettingsCaption {
        text: Localized.text("启动")
    }

    SettingsGroup {
        width: page.width

        SettingsRow {
            title: Localized.text("登录时启动")
            rowId: "login"
            target: page.target

            LuneSwitch {
                objectName: "loginSwitch"
                text: Localized.text("登录时启动")
                checked: page.login.enabled
                onToggled: {
                    page.login.setEnabled(checked)
                    checked = Qt.binding(() => page.login.enabled)
                }
            }
        }
    }

    Text {
        visible: page.login.requiresApproval
        text: Localized.text("请在桌面的自启动设置中允许 Ferrolune。")
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: LuneTheme.text
    }

    Text {
        objectName: "loginError"
        width: page.width
        visible: page.login.error !== ""
        text: page.login.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.amber
    }
}
