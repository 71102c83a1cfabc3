pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design
import Ferrolune.Workbench

// The details pane's footer: the reminder controls, the reminder time and the action row with
// the open button, the follow-up menu and the reminder notice.
ColumnLayout {
    id: footer

    required property WorkbenchStore store
    required property string recordId

    signal scheduleRequested(string id)

    spacing: 10

    ReminderSectionModel {
        id: reminder
        store: footer.store
        recordId: footer.recordId
        onScheduleRequested: id => footer.scheduleRequested(id)
    }

    // The controls depend on the time as well as on the store.
    Timer {
        interval: 60000
        running: true
        repeat: true
        onTriggered: reminder.tick()
    }

    ReminderStorageErrorView {
        Layout.fillWidth: true
        visible: reminder.controls === "unavailable"
        title: Localized.text("提醒状态暂不可用")
        message: reminder.errorText
        reloadTitle: Localized.text("重新读取提醒状态")
        onReload: reminder.reload()
    }

    ColumnLayout {
        id: block

        objectName: "reminderBlock"
        Layout.fillWidth: true
        visible: reminder.controls === "due" || reminder.controls === "handled"
        spacing: 7

        readonly property bool due: reminder.controls === "due"

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            LuneSymbol {
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                name: block.due ? "bell.badge" : "checkmark.circle"
                color: block.due ? LuneTheme.amber : LuneTheme.secondary
            }

            Text {
                objectName: "reminderTitle"
                text: block.due ? Localized.text("到了回看时间") : Localized.text("这次提醒已处理")
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.Medium
                color: block.due ? LuneTheme.amber : LuneTheme.secondary
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 8
            }

            LuneButton {
                id: reminderButton
                objectName: "reminderButton"
                text: block.due ? Localized.text("这次已处理") : Localized.text("恢复这次提醒")
                enabled: reminder.canEdit
                onClicked: block.due ? reminder.acknowledge() : reminder.restore()

                PlainToolTip {
                    shown: reminderButton.hovered && block.due
                    openDelay: 500
                    text: Localized.text("只收起本次到期提醒；项目进度、正文和关注状态保持不变。")
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: block.due ? Localized.text("仅处理本次提醒，项目状态不变。") : Localized.text("记录仍保留。恢复后遵循提醒设置与关注状态。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.secondary
        }
    }

    RowLayout {
        visible: reminder.reminderLine !== ""
        spacing: 6

        LuneSymbol {
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            name: "clock"
            color: LuneTheme.amber
        }

        Text {
            objectName: "reminderLine"
            text: reminder.reminderLine
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.amber
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        // The two buttons share a line while it holds both and wrap otherwise: a narrow pane
        // keeps each whole and the notice in view.
        Flow {
            Layout.fillWidth: true
            spacing: 8

            SymbolButton {
                objectName: "openLinked"
                symbol: "arrow.turn.up.right"
                visible: reminder.openTarget !== ""
                prominent: true
                text: Localized.text("查看关联对话")
                onClicked: reminder.openLinked()
            }

            AbstractButton {
                id: menuButton

                objectName: "followUpMenu"
                enabled: reminder.canEdit
                hoverEnabled: true
                leftPadding: 10
                rightPadding: 10
                implicitHeight: 32
                opacity: enabled ? 1 : 0.45
                text: Localized.text("关注状态")
                onClicked: followUp.popup(menuButton, 0, menuButton.height + 4)

                background: Rectangle {
                    radius: 8
                    color: LuneTheme.faded(LuneTheme.raised, 0.6)
                }

                contentItem: RowLayout {
                    spacing: 6

                    LuneSymbol {
                        Layout.preferredWidth: 13
                        Layout.preferredHeight: 13
                        name: "ellipsis.circle"
                        color: LuneTheme.blue
                    }

                    Text {
                        text: menuButton.text
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: LuneTheme.blue
                    }
                }

                ContinuityMenu {
                    id: followUp
                    objectName: "followUpItems"

                    ContinuityMenuItem {
                        text: reminder.menuItems[0]
                        onTriggered: reminder.chooseMenuItem(0)
                    }
                    ContinuityMenuItem {
                        text: reminder.menuItems[1]
                        onTriggered: reminder.chooseMenuItem(1)
                    }
                    ContinuityMenuItem {
                        text: reminder.menuItems[2]
                        onTriggered: reminder.chooseMenuItem(2)
                    }
                    ContinuityMenuItem {
                        text: reminder.menuItems[3]
                        onTriggered: reminder.chooseMenuItem(3)
                    }
                    MenuSeparator {
                        contentItem: Rectangle {
                            implicitHeight: 1
                            color: LuneTheme.line
                        }
                    }
                    ContinuityMenuItem {
                        text: reminder.menuItems[4]
                        onTriggered: reminder.chooseMenuItem(4)
                    }
                }
            }
        }

        // The bell opens the notification settings, where system notifications are chosen: its tip
        // is true whether they are on or off. Its glyph keeps the place it had as a label.
        AbstractButton {
            id: notice

            objectName: "notificationSettings"
            Layout.alignment: Qt.AlignTop | Qt.AlignRight
            Layout.topMargin: 4
            implicitWidth: 24
            implicitHeight: 24
            hoverEnabled: true
            text: Localized.text("通知设置")
            Accessible.name: notice.text
            Accessible.description: noticeTip.text
            onClicked: reminder.openNotificationSettings()
            background: Rectangle {
                radius: 6
                color: notice.hovered ? LuneTheme.faded(LuneTheme.raised, 0.8) : "transparent"
            }
            contentItem: Item {
                LuneSymbol {
                    anchors.centerIn: parent
                    width: 12
                    height: 12
                    name: "bell"
                    color: notice.hovered ? LuneTheme.text : LuneTheme.secondary
                }
            }

            PlainToolTip {
                id: noticeTip

                shown: notice.hovered
                openDelay: 500
                text: Localized.text("提醒在工作台内展示；是否同时发送系统通知，在通知设置中选择。返回查看不会自动发送消息或启动 Agent。")
            }
        }
    }
}
