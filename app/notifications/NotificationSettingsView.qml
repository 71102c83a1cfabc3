import QtQuick
import Ferrolune.Design
import Ferrolune.Notifications

// The system notification block of the settings window: the switches, the quiet hours in
// minutes of the day, the permission and the storage and delivery errors.
Column {
    id: block

    property alias coordinator: settings.coordinator
    // The switches, read by key.
    readonly property var switches: settings.switches

    spacing: 18
    Component.onCompleted: settings.refreshAuthorization()

    NotificationSettingsModel {
        id: settings
    }

    // The label before the switch, the switch at the row's end, as on the rest of the page.
    component Check: Item {
        id: check

        required property NotificationSettingsModel model
        required property string key
        required property string title
        property string rowId: "notification-" + key

        width: parent ? parent.width : 0
        implicitHeight: Math.max(label.implicitHeight, toggle.implicitHeight)

        Text {
            id: label

            anchors.left: parent.left
            anchors.right: toggle.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: check.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: LuneTheme.text
        }

        LuneSwitch {
            id: toggle

            objectName: "notification-" + check.key
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: check.title
            checked: check.model.switches[check.key] === true
            onToggled: {
                check.model.setSwitch(check.key, checked)
                checked = Qt.binding(() => check.model.switches[check.key] === true)
            }
        }
    }

    component Box: Rectangle {
        default property alias content: inner.data

        // The block's width: a box is one of its rows.
        width: parent ? parent.width : 0
        implicitHeight: inner.implicitHeight + 24
        radius: 10
        color: LuneTheme.faded(LuneTheme.surface, 0.6)
        border.width: 0.5
        border.color: LuneTheme.faded(LuneTheme.line, 0.55)
        opacity: enabled ? 1 : 0.45

        Column {
            id: inner

            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10
        }
    }

    component Caption: Text {
        // A box's inner width: a caption is one of its rows.
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: LuneTheme.secondary
    }

    Text {
        text: Localized.text("系统通知")
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: LuneTheme.text
    }

    Check {
        model: settings
        key: "enabled"
        title: Localized.text("开启系统通知")
        enabled: settings.storageError === ""
        opacity: enabled ? 1 : 0.45
    }

    Caption {
        width: block.width
        text: Localized.text("通知只提醒你查看，不会发送指令或替你处理任务。应用退出时不检查新事件。")
    }

    Text {
        text: Localized.text("通知内容")
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.Medium
        color: LuneTheme.secondary
    }

    Box {
        objectName: "eventChoices"
        enabled: settings.choicesEnabled

        Check { model: settings; key: "completed"; title: Localized.text("任务完成") }
        Check { model: settings; key: "needsAttention"; rowId: "notification-attention"; title: Localized.text("需要关注") }
        Check { model: settings; key: "continuityDue"; rowId: "notification-continuity"; title: Localized.text("接着做提醒（到期与闲置项目）") }
        Rectangle { width: parent.width; height: 1; color: LuneTheme.faded(LuneTheme.line, 0.6) }
        Check { model: settings; key: "sound"; title: Localized.text("播放通知音效") }
        Caption {
            text: Localized.text("仅根据来源明确提供的事件提醒；不支持状态的来源不会产生推测通知。到期提醒仍遵守原来的提醒设置和处理状态。")
        }
    }

    Text {
        text: Localized.text("安静时段")
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.Medium
        color: LuneTheme.secondary
    }

    Box {
        objectName: "quietChoices"
        enabled: settings.choicesEnabled

        Check { model: settings; key: "quietEnabled"; rowId: "notification-quiet"; title: Localized.text("在指定时段暂停系统通知") }

        Row {
            spacing: 16
            enabled: block.switches.quietEnabled === true

            LuneTimeField {
                objectName: "quietStart"
                title: Localized.text("开始")
                accessibleName: Localized.text("安静时段{0}时间").replace("{0}", title)
                minuteOfDay: settings.quietStartMinute
                onPicked: minute => settings.setQuietTime(true, Math.floor(minute / 60), minute % 60)
            }
            LuneTimeField {
                objectName: "quietEnd"
                title: Localized.text("结束")
                accessibleName: Localized.text("安静时段{0}时间").replace("{0}", title)
                minuteOfDay: settings.quietEndMinute
                onPicked: minute => settings.setQuietTime(false, Math.floor(minute / 60), minute % 60)
            }
        }

        Caption {
            objectName: "quietCaption"
            text: settings.quietCaption
        }
    }

    Text {
        text: Localized.text("系统权限")
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.Medium
        color: LuneTheme.secondary
    }

    Box {
        Row {
            property string rowId: "notification-permission"

            spacing: 6

            LuneSymbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: "bell.badge"
                color: LuneTheme.text
            }

            Text {
                text: settings.authorizationLabel
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: LuneTheme.text
            }
        }

        Caption {
            text: settings.soundAuthorizationLabel
        }

        Row {
            spacing: 8

            LuneButton {
                text: Localized.text("向系统申请通知权限")
                enabled: !settings.requestingAuthorization
                onClicked: settings.requestAuthorization()
            }

            LuneButton {
                text: Localized.text("刷新权限状态")
                onClicked: settings.refreshAuthorization()
            }
        }

        Caption {
            text: Localized.text("开启上方开关不会弹出授权窗口。通知由桌面的通知服务显示；桌面的勿扰模式和通知设置也会影响显示。")
        }
    }

    Row {
        visible: settings.storageError !== ""
        spacing: 8

        Text {
            width: block.width - reloadButton.width - 8
            text: settings.storageError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.amber
        }

        LuneButton {
            id: reloadButton

            text: Localized.text("重新读取通知设置")
            onClicked: settings.reload()
        }
    }

    Text {
        width: block.width
        visible: settings.deliveryError !== ""
        text: settings.deliveryError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.amber
    }
}
