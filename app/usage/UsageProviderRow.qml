import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Usage

// One account-quota connection: its status and button, its error and its way back.
ColumnLayout {
    id: row

    required property usageAccountConnection connection
    required property UsagePageModel model
    readonly property alias kimiHelp: kimiHelp

    objectName: "provider-" + connection.provider
    spacing: 5

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        ProviderMark {
            provider: row.connection.provider
            size: 18
        }
        Text {
            text: row.connection.name
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.Medium
            color: LuneTheme.text
        }
        Text {
            objectName: "providerStatus"
            text: row.connection.status
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.secondary
        }
        Item {
            Layout.fillWidth: true
        }
        LuneButton {
            objectName: "providerButton"
            text: row.connection.button
            enabled: row.connection.buttonEnabled
            onClicked: row.model.pressProvider(row.connection.provider)
        }
    }
    Text {
        Layout.fillWidth: true
        visible: text !== ""
        text: row.connection.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.amber
    }
    LuneButton {
        id: recovery

        objectName: "recoveryButton"
        visible: row.connection.recovery !== ""
        text: row.connection.recoveryText
        onClicked: row.connection.recovery === "kimiCodeLogin" ? kimiHelp.open() : row.model.openWorkBuddy()

        Popup {
            id: kimiHelp

            objectName: "kimiHelp"
            y: recovery.height + 4
            width: 340 + 36
            padding: 18
            background: Rectangle {
                radius: 10
                color: LuneTheme.surface
                border.width: 0.7
                border.color: LuneTheme.line
            }

            PopupName {
                popup: kimiHelp
                title: recovery.text
            }

            ColumnLayout {
                width: 340
                spacing: 12

                Text {
                    Layout.fillWidth: true
                    text: Localized.text("先在终端运行 kimi，让 Kimi Code 自行恢复登录凭据，再回到这里刷新。仍不可用时运行 kimi login 完成官方登录；旧版 Kimi CLI 可在交互界面输入 /login。")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: LuneTheme.text
                }
                TextEdit {
                    text: row.model.kimiCommand
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    font.family: "monospace"
                    font.pixelSize: 13
                    color: LuneTheme.text
                }
                LuneButton {
                    objectName: "copyLoginCommand"
                    text: Localized.text("复制登录命令")
                    onClicked: row.model.copyKimiLogin()
                }
            }
        }
    }
}
