import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The agent chosen in the grid: its connection, activity and quota, and where to go next.
ColumnLayout {
    id: detail

    required property PanelPagesModel pages

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 9

        ProviderMark {
            provider: detail.pages.provider
            size: 25
        }
        Text {
            Layout.fillWidth: true
            text: detail.pages.providerName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: LuneTheme.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        PanelActionButton {
            objectName: "providerBack"
            text: Localized.text("返回任务列表")
            onClicked: detail.pages.closeProvider()
        }
    }
    Text {
        Layout.fillWidth: true
        text: detail.pages.providerStatus
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: LuneTheme.secondary
        font.pixelSize: 12
    }
    Text {
        objectName: "providerQuota"
        Layout.fillWidth: true
        visible: detail.pages.showsQuota
        text: detail.pages.quotaText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: LuneTheme.text
        font.pixelSize: 13
    }
    Text {
        Layout.fillWidth: true
        visible: detail.pages.balanceText !== ""
        text: detail.pages.balanceText
        textFormat: Text.PlainText
        color: LuneTheme.muted
        font.pixelSize: 11
    }
    PanelActionButton {
        objectName: "readHarnessBalance"
        visible: detail.pages.showsHarnessBalance
        enabled: detail.pages.harnessBalanceEnabled
        text: Localized.text("读取 DSH 余额")
        help: Localized.text("仅查询你在 dsh 登录的账户；登录失效时，dsh 可能清除失效登录并要求重新登录。")
        onClicked: detail.pages.readHarnessBalance()
    }
    Text {
        Layout.fillWidth: true
        visible: detail.pages.showsHarnessBalance
        text: Localized.text("余额不会自动刷新；登录失效时，dsh 可能清除失效登录并要求重新登录。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: LuneTheme.muted
        font.pixelSize: 10
    }
    RowLayout {
        Layout.fillWidth: true

        PanelActionButton {
            objectName: "viewConversation"
            visible: detail.pages.hasConversation
            text: Localized.text("查看对话")
            onClicked: detail.pages.viewConversation()
        }
        PanelActionButton {
            objectName: "providerConnections"
            text: Localized.text("连接与设置")
            onClicked: detail.pages.openConnections()
        }
        Item { Layout.fillWidth: true }
    }
}
