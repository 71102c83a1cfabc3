import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Usage

// The switch of the Codex local token history: a short line while on, an explanation while off.
Item {
    id: notice

    required property UsagePageModel model

    objectName: "tokenHistoryNotice"
    implicitHeight: notice.model.noticeOn ? onLine.implicitHeight : offCard.implicitHeight

    RowLayout {
        id: onLine

        width: notice.width
        visible: notice.model.noticeOn
        spacing: 8

        LuneSymbol {
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            name: "internaldrive"
            color: LuneTheme.secondary
        }
        Text {
            Layout.fillWidth: true
            text: Localized.text("Codex 本机 Token 趋势已开启，会读取本机会话记录中的用量字段。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.secondary
        }
        LuneButton {
            objectName: "tokenHistoryOff"
            text: Localized.text("关闭")
            onClicked: notice.model.setTokenHistory(false)
        }
    }

    Surface {
        id: offCard

        width: notice.width
        visible: !notice.model.noticeOn

        ColumnLayout {
            width: offCard.width - 36
            spacing: 10

            RowLayout {
                spacing: 6

                LuneSymbol {
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    name: "chart.xyaxis.line"
                    color: LuneTheme.text
                }
                Text {
                    text: Localized.text("Codex 本机 Token 趋势默认关闭")
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: LuneTheme.text
                }
            }
            Text {
                Layout.fillWidth: true
                text: Localized.text("开启后会读取 Codex 本机会话记录里的用量字段（不读对话内容）。第一次会补齐近 7 天，期间会有一些磁盘读取；额度显示不受影响。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
            LuneButton {
                objectName: "tokenHistoryOn"
                prominent: true
                text: Localized.text("开启本机 Token 趋势")
                onClicked: notice.model.setTokenHistory(true)
            }
        }
    }
}
