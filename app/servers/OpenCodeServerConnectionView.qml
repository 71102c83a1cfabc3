import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Servers
import Ferrolune.Workbench

// The OpenCode connection form shown in the OpenCode card of the connections page.
Rectangle {
    id: root

    required property WorkbenchStore store

    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: Qt.alpha(LuneTheme.raised, 0.3)

    OpenCodeServerConnectionForm {
        id: form
        store: root.store
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Text {
            text: Localized.text("官方本机服务")
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: LuneTheme.text
            textFormat: Text.PlainText
        }
        Text {
            Layout.fillWidth: true
            text: Localized.text("连接你已启动的 OpenCode 本机服务，只读取最近 100 条会话和活动状态，不启动服务或发送任务。未出现在活动列表不代表完成，当前不提供完成提醒或额度。")
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        Text {
            visible: form.connected
            text: form.versionLine
            color: LuneTheme.text
            textFormat: Text.PlainText

            HoverHandler { id: versionHover }
            PlainToolTip {
                shown: versionHover.hovered && form.versionToolTip.length > 0
                text: form.versionToolTip
            }
        }
        Text {
            visible: form.connected
            Layout.fillWidth: true
            text: Localized.text("连接与密码仅保留在本次 App 会话；重新打开后需要重新连接。")
            font.pixelSize: 11
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        LuneButton {
            visible: form.connected
            text: Localized.text("断开官方服务")
            onClicked: form.disconnectServer()
        }

        RowLayout {
            visible: !form.connected
            spacing: 8

            Text {
                text: Localized.text("服务版本")
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            LuneComboBox {
                Layout.preferredWidth: 200
                textRole: ""
                valueRole: ""
                model: form.dialectLabels
                currentIndex: form.dialectIndex
                onActivated: index => form.dialectIndex = index
            }
        }
        LuneTextField {
            visible: !form.connected
            Layout.fillWidth: true
            placeholderText: "http://127.0.0.1:4096"
            text: form.address
            onTextEdited: form.address = text
        }
        LuneTextField {
            visible: !form.connected
            Layout.fillWidth: true
            echoMode: TextInput.Password
            placeholderText: Localized.text("服务密码（未设置则留空，用户名为 opencode）")
            text: form.password
            onTextEdited: form.password = text
        }
        LuneButton {
            visible: !form.connected
            prominent: true
            enabled: form.canConnect
            text: Localized.text("连接官方服务")
            onClicked: form.connectServer()
        }

        Text {
            visible: form.errorText.length > 0
            Layout.fillWidth: true
            text: form.errorText
            font.pixelSize: 12
            color: LuneTheme.amber
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
