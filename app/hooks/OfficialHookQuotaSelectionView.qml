pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Hooks
import Ferrolune.Workbench

// Claude Code's status-line quota: which session's sample feeds the usage, the choice when there
// are several, and the chosen sample's read time and spend windows above their limit. Empty while
// Claude Code's quota option is off.
Item {
    id: root

    required property WorkbenchStore store

    visible: quota.visible
    implicitHeight: quota.visible ? column.implicitHeight + 28 : 0
    implicitWidth: 360

    OfficialHookQuotaModel {
        id: quota
        store: root.store
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: LuneTheme.faded(LuneTheme.raised, 0.3)
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        Text {
            text: Localized.text("Claude Code 状态栏额度")
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: LuneTheme.text
            textFormat: Text.PlainText
        }
        Text {
            visible: !quota.hasSamples
            Layout.fillWidth: true
            text: Localized.text("尚无有效样本。请在已接入的 Claude Code 会话收到响应后查看；未提供或过期的额度不显示为零。")
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            visible: quota.offersChoice
            Layout.fillWidth: true
            text: Localized.text("检测到多个会话来源，无法确定是否属于同一账号。请选择一个来源，额度不会合并。")
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        RowLayout {
            visible: quota.offersChoice
            Layout.fillWidth: true
            spacing: 8

            Text {
                text: Localized.text("额度样本来源")
                font.pixelSize: 12
                color: LuneTheme.secondary
                textFormat: Text.PlainText
            }
            HookPicker {
                objectName: "samplePicker"
                Layout.fillWidth: true
                model: quota.options
                currentIndex: quota.currentIndex
                onActivated: index => quota.choose(index)
            }
        }
        Text {
            visible: quota.hasSamples
            Layout.fillWidth: true
            text: Localized.text("这是所选会话最近提供的额度样本，未核实账号身份，不代表所有账号或设备。")
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            objectName: "readTime"
            visible: quota.hasSamples && text.length > 0
            Layout.fillWidth: true
            text: quota.readTime
            font.pixelSize: 12
            color: LuneTheme.secondary
            textFormat: Text.PlainText
        }
        // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
        Column {
            id: overLimitLines

            Layout.fillWidth: true
            visible: overLimitRepeater.count > 0
            spacing: column.spacing

            Repeater {
                id: overLimitRepeater

                model: quota.hasSamples ? quota.overLimitLines : []

                Text {
                    required property string modelData

                    width: overLimitLines.width
                    text: modelData
                    font.pixelSize: 12
                    color: LuneTheme.amber
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
