import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The agent chosen in the grid: its connection, activity and quota, and where to go next.
ColumnLayout {
    id: detail

    required property PanelPagesModel pages
    // The view's texts by name: a map, whose keys qmllint cannot know.
    readonly property var texts: detail.pages.texts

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
            text: detail.texts.back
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
        text: detail.texts.readBalance
        help: detail.texts.readBalanceHelp
        onClicked: detail.pages.readHarnessBalance()
    }
    Text {
        Layout.fillWidth: true
        visible: detail.pages.showsHarnessBalance
        text: detail.texts.balanceNote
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
            text: detail.texts.viewConversation
            onClicked: detail.pages.viewConversation()
        }
        PanelActionButton {
            objectName: "providerConnections"
            text: detail.texts.connections
            onClicked: detail.pages.openConnections()
        }
        Item { Layout.fillWidth: true }
    }
}
