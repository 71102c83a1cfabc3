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

    // A whole hour of the workbench's quiet hours, in the stepper of the system's quiet hours.
    component QuietHour: Row {
        id: hour

        required property SettingsStoreModel model
        required property bool start
        required property int value

        spacing: 4

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Localized.text(hour.start ? "开始" : "结束")
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.text
        }

        LuneSpinBox {
            objectName: hour.start ? "quietStartHour" : "quietEndHour"
            implicitWidth: 82
            from: 0
            to: 23
            editable: false
            value: hour.value
            textFromValue: (number, locale) => String(number).padStart(2, "0") + ":00"
            Accessible.name: Localized.text(hour.start ? "开始" : "结束")
            onValueModified: {
                if (hour.start)
                    hour.model.setQuietStartHour(value)
                else
                    hour.model.setQuietEndHour(value)
                value = Qt.binding(() => hour.value)
            }
        }
    }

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

                QuietHour { model: reminders; start: true; value: reminders.quietStartHour }
                QuietHour { model: reminders; start: false; value: reminders.quietEndHour }
            }
        }
    }

    SettingsCaption {
        note: true
        text: Localized.text("系统通知与工作台内提醒分别设置；处理提醒仍以“接着做”中的操作为准。")
    }
}
