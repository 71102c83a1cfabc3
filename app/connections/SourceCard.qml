import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// One agent of the connections grid: what was found of it, what a connection reads, its last
// problem and its first actions.
Rectangle {
    id: card

    required property var model
    required property var page
    required property WorkbenchStore store
    // The dsh form, when the page has the dsh controller.
    property var harnessForm: null

    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: LuneTheme.faded(LuneTheme.raised, 0.3)
    border.width: 1
    border.color: card.model.mint ? LuneTheme.faded(LuneTheme.mint, 0.35) : LuneTheme.faded(LuneTheme.line, 0.5)

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            // At the top beside the name: centred, it kept a row height from before the
            // status line rewrapped and fell over the line below.
            ProviderMark {
                Layout.alignment: Qt.AlignTop
                provider: card.model.provider
                size: 30
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    Layout.fillWidth: true
                    text: card.model.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: LuneTheme.text
                }

                Text {
                    objectName: "sourceStatus"
                    Layout.fillWidth: true
                    text: card.model.status
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: card.model.statusWarns ? LuneTheme.amber : LuneTheme.secondary
                }
            }

            BusyIndicator {
                visible: card.model.refreshing
                running: visible
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
        }

        Text {
            Layout.fillWidth: true
            text: card.model.capability
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: LuneTheme.secondary
        }

        Text {
            Layout.fillWidth: true
            visible: card.model.harness && card.harnessForm !== null
            text: card.harnessForm ? card.harnessForm.statusText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: card.harnessForm && card.harnessForm.statusWarns ? LuneTheme.amber : LuneTheme.secondary
        }

        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: card.model.codexRuntime
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: card.model.codexRuntimeWarns ? LuneTheme.amber : LuneTheme.secondary
        }

        LuneButton {
            visible: card.model.showsRecover
            text: card.model.recoverTitle
            onClicked: card.page.recoverCodex()
        }

        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: card.model.doubaoVersion
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: LuneTheme.secondary
        }

        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: card.model.sessionsRead
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: LuneTheme.secondary
        }

        Text {
            objectName: "sourceError"
            Layout.fillWidth: true
            visible: text !== ""
            text: card.model.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: LuneTheme.amber
        }

        AppUpdateRecoveryButton {
            visible: card.model.showsUpdateCheck
        }

        // The actions take a second row when the card is too narrow for them side by side.
        Flow {
            id: actions

            objectName: "sourceActions"
            Layout.fillWidth: true
            spacing: 10

            DoubaoWorkOpenButton {
                visible: card.model.doubao
                store: card.store
                installed: card.model.installed
            }

            LuneButton {
                objectName: "connectButton"
                width: Math.min(implicitWidth, actions.width)
                visible: card.model.supported
                text: card.model.connectTitle
                prominent: card.model.connectProminent
                enabled: card.model.connectEnabled
                Accessible.name: card.model.connectAccessible
                onClicked: card.page.sourceConnect(card.model.provider)
            }

            LuneButton {
                objectName: "detailButton"
                width: Math.min(implicitWidth, actions.width)
                text: card.model.harness && card.harnessForm ? card.harnessForm.detailsButtonTitle : card.model.detailTitle
                onClicked: card.page.showDetails(card.model.provider)
            }
        }

        LuneLinkButton {
            visible: card.model.showsCopy
            text: card.model.copyTitle
            onClicked: card.page.copyCheck()
        }

        LuneLinkButton {
            objectName: "enableSessions"
            visible: card.model.showsEnableSessions
            text: card.model.enableSessionsTitle
            onClicked: card.page.enableSessions()
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
