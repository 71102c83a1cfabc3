import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Settings
import Ferrolune.Workbench

// The system notification block (handed in by the shell while a coordinator exists), then the
// workbench's own reminders and their quiet hours in whole hours.
Column {
    id: page

    required property SettingsWindowModel window
    required property WorkbenchStore store
    property LuneViewContent systemBlock: null
    readonly property string target: window.target
    readonly property string rowId: "notifications"

    spacing: 22

    SettingsStoreModel {
        id: reminders

        store: page.store
    }

    LuneViewLoader {
        width: page.width
        active: page.systemBlock !== null
        visible: active
        content: page.systemBlock
    }

    Rectangle {
        width: page.width
        height: 1
        color: LuneTheme.faded(LuneTheme.line, 0.6)
    }

    RowLayout {
        width: page.width
        enabled: !reminders.remindersLocked

        Text {
            Layout.fillWidth: true
            text: Localized.text("在工作台内提醒回看")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: LuneTheme.text
        }

        LuneSwitch {
            objectName: "remindersSwitch"
            text: Localized.text("在工作台内提醒回看")
            checked: reminders.remindersEnabled
            onToggled: {
                reminders.setRemindersEnabled(checked)
                checked = Qt.binding(() => reminders.remindersEnabled)
            }
        }
    }

    DisclosureGroup {
        objectName: "workbenchQuietHours"
        width: page.width
        enabled: !reminders.remindersLocked
        title: Localized.text("工作台内安静时段")

        Column {
            // The group indents its content: fill what is left, not the page, so the switch
            // lines up with the one above.
            Layout.fillWidth: true
            topPadding: 12
            spacing: 12

            RowLayout {
                width: parent.width

                Text {
                    Layout.fillWidth: true
                    text: Localized.text("在安静时段隐藏回看提醒")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: LuneTheme.text
                }

                LuneSwitch {
                    objectName: "quietHoursSwitch"
                    text: Localized.text("在安静时段隐藏回看提醒")
                    checked: reminders.quietHoursEnabled
                    onToggled: {
                        reminders.setQuietHoursEnabled(checked)
                        checked = Qt.binding(() => reminders.quietHoursEnabled)
                    }
                }
            }

            Row {
                spacing: 16
                enabled: reminders.quietHoursEnabled

                LuneTimeField {
                    objectName: "workbenchQuietStart"
                    title: Localized.text("开始")
                    minuteStep: 60
                    minuteOfDay: reminders.quietStartHour * 60
                    onPicked: minute => reminders.setQuietStartHour(minute / 60)
                }
                LuneTimeField {
                    objectName: "workbenchQuietEnd"
                    title: Localized.text("结束")
                    minuteStep: 60
                    minuteOfDay: reminders.quietEndHour * 60
                    onPicked: minute => reminders.setQuietEndHour(minute / 60)
                }
            }
        }
    }

    SettingsCaption {
        note: true
        text: Localized.text("系统通知与工作台内提醒分别设置；处理提醒仍以“接着做”中的操作为准。")
    }
}
