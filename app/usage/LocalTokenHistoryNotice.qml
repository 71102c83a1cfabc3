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
            text: notice.model.texts.noticeOnText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.secondary
        }
        LuneButton {
            objectName: "tokenHistoryOff"
            text: notice.model.texts.noticeTurnOff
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
                    text: notice.model.texts.noticeTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: LuneTheme.text
                }
            }
            Text {
                Layout.fillWidth: true
                text: notice.model.texts.noticeBody
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
            LuneButton {
                objectName: "tokenHistoryOn"
                prominent: true
                text: notice.model.texts.noticeTurnOn
                onClicked: notice.model.setTokenHistory(true)
            }
        }
    }
}
