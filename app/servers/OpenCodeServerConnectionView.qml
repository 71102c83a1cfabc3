import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Servers

// The OpenCode connection form shown in the OpenCode card of the connections page.
Rectangle {
    id: root

    required property OpenCodeServerController controller
    // The view's texts by name: a map, whose keys qmllint cannot know.
    readonly property var texts: form.texts

    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: Qt.alpha(LuneTheme.raised, 0.3)

    OpenCodeServerConnectionForm {
        id: form
        controller: root.controller
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Text {
            text: root.texts.title
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: LuneTheme.text
            textFormat: Text.PlainText
        }
        Text {
            Layout.fillWidth: true
            text: root.texts.description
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
                visible: versionHover.hovered && form.versionToolTip.length > 0
                text: form.versionToolTip
            }
        }
        Text {
            visible: form.connected
            Layout.fillWidth: true
            text: root.texts.note
            font.pixelSize: 11
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        LuneButton {
            visible: form.connected
            text: root.texts.disconnect
            onClicked: form.disconnectServer()
        }

        RowLayout {
            visible: !form.connected
            spacing: 8

            Text {
                text: root.texts.dialect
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
            placeholderText: root.texts.addressPlaceholder
            text: form.address
            onTextEdited: form.address = text
        }
        LuneTextField {
            visible: !form.connected
            Layout.fillWidth: true
            echoMode: TextInput.Password
            placeholderText: root.texts.passwordPlaceholder
            text: form.password
            onTextEdited: form.password = text
        }
        LuneButton {
            visible: !form.connected
            prominent: true
            enabled: form.canConnect
            text: root.texts.connect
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
