import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Harness

// The dsh connection form in the agent's card: paste the launch URL once, then manage the
// saved connection and read the balance on request.
Rectangle {
    id: view

    required property DeepSeekHarnessConnectionForm form
    readonly property var service: form.service

    implicitWidth: 460
    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: LuneTheme.faded(LuneTheme.raised, 0.3)

    Component.onCompleted: form.reset()
    onVisibleChanged: if (visible) form.reset()

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Text {
            text: Localized.text("连接 DSH")
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: LuneTheme.text
        }
        Text {
            Layout.fillWidth: true
            text: Localized.text("首次粘贴启动网址即可。连接成功后，授权保存在这台电脑的密钥环；重开或升级 Ferrolune 会自动恢复。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.secondary
        }
        Text {
            objectName: "statusLabel"
            Layout.fillWidth: true
            text: view.form.statusText
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: view.form.statusWarns ? LuneTheme.amber : LuneTheme.secondary
        }
        Text {
            visible: view.service.credentialSaved && !view.service.needsNewURL
            text: Localized.text("已记住此连接，无需重复粘贴。")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: LuneTheme.mint
        }

        ColumnLayout {
            objectName: "addressEntry"
            visible: view.form.showsAddressEntry
            Layout.fillWidth: true
            spacing: 8
            LuneTextField {
                objectName: "launchField"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                placeholderText: Localized.text("粘贴 DSH 启动网址或 dsh web: 整行")
                text: view.form.launchURL
                onTextEdited: view.form.launchURL = text
                font.pixelSize: 12
            }
            LuneButton {
                objectName: "connectButton"
                prominent: true
                text: view.form.connectTitle
                enabled: view.form.canConnect
                onClicked: view.form.submit()
            }
            DisclosureGroup {
                Layout.fillWidth: true
                title: Localized.text("找不到启动网址？")
                Text {
                    Layout.fillWidth: true
                    text: Localized.text("在启动 DSH 的终端复制以 dsh web: 开头的整行，直接粘贴到这里，不必重启 DSH。网址须含 ?token=…；浏览器或 DSH 对话里的普通地址不含授权信息。")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: LuneTheme.secondary
                }
            }
        }

        Text {
            visible: view.service.credentialBusy
            text: Localized.text("正在处理已保存的连接…")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: LuneTheme.secondary
        }
        LuneButton {
            objectName: "restoreButton"
            visible: view.service.restoreFailed
            enabled: !view.service.credentialBusy
            text: Localized.text("恢复已保存连接")
            onClicked: view.form.restoreSavedConnection()
        }
        LuneButton {
            objectName: "rememberButton"
            visible: view.service.connected && !view.service.credentialSaved
            enabled: !view.service.credentialBusy
            text: Localized.text("记住此连接")
            onClicked: view.form.rememberConnection()
        }
        LuneButton {
            objectName: "retryForgetButton"
            visible: view.service.forgetNeedsRetry
            enabled: !view.service.credentialBusy
            text: Localized.text("重试忘记连接")
            onClicked: view.form.retryForget()
        }
        Text {
            visible: view.service.errorText !== ""
            Layout.fillWidth: true
            text: view.service.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.amber
        }
        Text {
            visible: view.service.credentialErrorText !== ""
            Layout.fillWidth: true
            text: view.service.credentialErrorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.amber
        }
        Text {
            Layout.fillWidth: true
            text: Localized.text("仅在 DSH 自身重启或更换授权网址后，才可能需要更新一次网址。状态通常每 15 秒更新，不发送任务或接管审批。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: LuneTheme.secondary
        }

        DisclosureGroup {
            objectName: "manageGroup"
            Layout.fillWidth: true
            title: Localized.text("连接管理")
            RowLayout {
                spacing: 8
                LuneButton {
                    objectName: "updateAddressButton"
                    visible: view.form.canUpdateAddress
                    enabled: !view.service.credentialBusy
                    text: Localized.text("更新启动网址")
                    onClicked: view.form.updateAddress()
                }
                LuneButton {
                    objectName: "clearSavedButton"
                    enabled: !view.service.credentialBusy
                    text: Localized.text("清除已保存连接")
                    onClicked: view.form.clearSavedConnection()
                }
            }
            Text {
                Layout.fillWidth: true
                text: Localized.text("清除后会停止自动重连，并删除这台电脑上保存的 DSH 授权。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: LuneTheme.secondary
            }
        }

        DisclosureGroup {
            objectName: "balanceGroup"
            visible: view.service.connected
            Layout.fillWidth: true
            title: Localized.text("账户余额（可选）")
            LuneButton {
                objectName: "balanceButton"
                enabled: !view.service.balanceRefreshing
                text: view.form.balanceButtonTitle
                onClicked: view.form.readBalance()
            }
            Text {
                visible: view.service.balanceText !== ""
                text: view.service.balanceText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.text
            }
            Text {
                Layout.fillWidth: true
                text: Localized.text("余额仅在点按时查询你在 dsh 登录的账户，不会自动刷新或使用其他项目的 API 密钥。登录失效时，dsh 可能清除失效登录并要求重新登录。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: LuneTheme.secondary
            }
            Text {
                visible: view.service.balanceErrorText !== ""
                Layout.fillWidth: true
                text: view.service.balanceErrorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LuneTheme.amber
            }
        }
    }
}
