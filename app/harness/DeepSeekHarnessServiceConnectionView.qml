import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// The dsh connection form in the agent's card: paste the launch URL once, then manage the
// saved connection and read the balance on request.
Rectangle {
    id: view

    required property var form
    readonly property var controller: form.controller
    readonly property var texts: form.texts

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
            text: view.texts.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: LuneTheme.text
        }
        Text {
            Layout.fillWidth: true
            text: view.texts.intro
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
            visible: view.controller.credentialSaved && !view.controller.needsNewURL
            text: view.texts.remembered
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
                placeholderText: view.texts.placeholder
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
                title: view.texts.findTitle
                Text {
                    Layout.fillWidth: true
                    text: view.texts.findBody
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: LuneTheme.secondary
                }
            }
        }

        Text {
            visible: view.controller.credentialBusy
            text: view.texts.processing
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: LuneTheme.secondary
        }
        LuneButton {
            objectName: "restoreButton"
            visible: view.controller.restoreFailed
            enabled: !view.controller.credentialBusy
            text: view.texts.restore
            onClicked: view.controller.restoreSavedConnection(true)
        }
        LuneButton {
            objectName: "rememberButton"
            visible: view.controller.connected && !view.controller.credentialSaved
            enabled: !view.controller.credentialBusy
            text: view.texts.remember
            onClicked: view.controller.rememberConnection(true)
        }
        LuneButton {
            objectName: "retryForgetButton"
            visible: view.controller.forgetNeedsRetry
            enabled: !view.controller.credentialBusy
            text: view.texts.retryForget
            onClicked: view.controller.forget()
        }
        Text {
            visible: view.controller.errorText !== ""
            Layout.fillWidth: true
            text: view.controller.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.amber
        }
        Text {
            visible: view.controller.credentialErrorText !== ""
            Layout.fillWidth: true
            text: view.controller.credentialErrorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.amber
        }
        Text {
            Layout.fillWidth: true
            text: view.texts.footnote
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: LuneTheme.secondary
        }

        DisclosureGroup {
            objectName: "manageGroup"
            Layout.fillWidth: true
            title: view.texts.manage
            RowLayout {
                spacing: 8
                LuneButton {
                    objectName: "updateAddressButton"
                    visible: view.form.canUpdateAddress
                    enabled: !view.controller.credentialBusy
                    text: view.texts.updateAddress
                    onClicked: view.form.updateAddress()
                }
                LuneButton {
                    objectName: "clearSavedButton"
                    enabled: !view.controller.credentialBusy
                    text: view.texts.clearSaved
                    onClicked: view.form.clearSavedConnection()
                }
            }
            Text {
                Layout.fillWidth: true
                text: view.texts.clearNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: LuneTheme.secondary
            }
        }

        DisclosureGroup {
            objectName: "balanceGroup"
            visible: view.controller.connected
            Layout.fillWidth: true
            title: view.texts.balanceGroup
            LuneButton {
                objectName: "balanceButton"
                enabled: !view.controller.balanceRefreshing
                text: view.form.balanceButtonTitle
                onClicked: view.controller.readBalance()
            }
            Text {
                visible: view.controller.balanceText !== ""
                text: view.controller.balanceText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.text
            }
            Text {
                Layout.fillWidth: true
                text: view.texts.balanceNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: LuneTheme.secondary
            }
            Text {
                visible: view.controller.balanceErrorText !== ""
                Layout.fillWidth: true
                text: view.controller.balanceErrorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LuneTheme.amber
            }
        }
    }
}
