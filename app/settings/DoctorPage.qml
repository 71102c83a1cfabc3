pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Settings
import Ferrolune.Workbench

// Whether Codex and WorkBuddy are found here and how they are connected; checked each time
// the page comes on screen and on its button.
Column {
    id: page

    required property SettingsWindowModel window
    required property WorkbenchStore store

    spacing: 18
    Component.onCompleted: check.runDiagnostics()

    SettingsStoreModel {
        id: check

        store: page.store
    }

    RowLayout {
        property string rowId: "doctor"

        width: page.width

        Text {
            Layout.fillWidth: true
            text: Localized.text("本机连接")
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: LuneTheme.text
        }

        LuneButton {
            objectName: "checkButton"
            text: Localized.text("检查本机状态")
            onClicked: check.runDiagnostics()
        }
    }

    Repeater {
        model: check.diagnostics

        Rectangle {
            id: card

            required property var modelData

            objectName: "diagnostic-" + modelData.provider
            width: page.width
            implicitHeight: cardColumn.implicitHeight + 32
            radius: 12
            color: LuneTheme.faded(LuneTheme.raised, 0.3)

            ColumnLayout {
                id: cardColumn

                anchors.fill: parent
                anchors.margins: 16
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    ProviderMark {
                        provider: card.modelData.provider
                        size: 26
                    }

                    Text {
                        text: card.modelData.name
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: LuneTheme.text
                    }

                    Item { Layout.fillWidth: true }

                    Text {
                        text: card.modelData.status
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }
                }

                Text {
                    text: card.modelData.installed
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: LuneTheme.text
                }

                Text {
                    Layout.fillWidth: true
                    visible: card.modelData.error !== ""
                    text: card.modelData.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: LuneTheme.amber
                }

                LuneButton {
                    objectName: "goToConnections"
                    visible: card.modelData.supported
                    text: Localized.text("前往连接设置")
                    onClicked: page.window.choosePage("agents")
                }
            }
        }
    }

    SettingsCaption {
        note: true
        visible: check.checkedText !== ""
        text: check.checkedText
    }

    SettingsCaption {
        note: true
        text: Localized.text("检查只读取连接状态与应用是否存在。来源登录、授权和档案修复请返回对应应用处理。")
    }
}
