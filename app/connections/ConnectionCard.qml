pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// Everything offered for one agent's connection, in the details sheet: its switch, what it
// reads, the forms of the services it has and its controls.
Rectangle {
    id: card

    required property var model
    required property var page
    required property WorkbenchStore store
    // The views of other services the page was given; each is left out without them. The dsh
    // view takes whether its directory is enabled and whether its runtime is paused, and asks
    // for its directory to be enabled (enableDirectoryRequested).
    property LuneViewContent harnessView: null
    property LuneViewContent openCodeView: null

    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: LuneTheme.faded(LuneTheme.raised, 0.32)

    component Line: Text {
        Layout.fillWidth: true
        visible: text !== ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.secondary
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            // At the top beside the name: centred, it kept a row height from before the
            // status line rewrapped and fell over the line below.
            ProviderMark {
                Layout.alignment: Qt.AlignTop
                provider: card.model.provider
                size: 32
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    Layout.fillWidth: true
                    text: card.model.name
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: LuneTheme.text
                }

                Line {
                    text: card.model.status
                }
            }

            BusyIndicator {
                visible: card.model.refreshing
                running: visible
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }

            LuneSwitch {
                objectName: "enableSwitch"
                visible: card.model.supported
                checked: card.model.enabled
                enabled: card.model.switchEnabled
                Accessible.name: card.model.switchAccessible
                onToggled: card.page.setAgentEnabled(card.model.provider, checked)
            }
        }

        Line {
            text: card.model.capability
            font.weight: Font.Medium
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: card.model.codexBlock
            spacing: 8

            Line {
                text: card.model.codexRuntime
                color: card.model.codexRuntimeWarns ? LuneTheme.amber : LuneTheme.secondary
            }

            RowLayout {
                spacing: 10

                LuneButton {
                    text: card.model.recoverTitle
                    enabled: card.model.recoverEnabled
                    onClicked: card.page.recoverCodex()
                }

                LuneButton {
                    text: card.model.copyTitle
                    onClicked: card.page.copyCheck()
                }
            }

            Line {
                text: card.model.codexNote
            }
        }

        LuneViewLoader {
            id: harnessLoader

            Layout.fillWidth: true
            active: card.model.harness && card.harnessView !== null
            visible: active
            content: card.harnessView

            Binding {
                target: harnessLoader.item
                property: "directoryEnabled"
                value: card.model.enabled
                when: harnessLoader.item !== null
            }

            Binding {
                target: harnessLoader.item
                property: "runtimePaused"
                value: card.model.harnessPaused
                when: harnessLoader.item !== null
            }

            Connections {
                target: harnessLoader.item
                ignoreUnknownSignals: true

                function onEnableDirectoryRequested() {
                    card.page.setAgentEnabled(card.model.provider, true);
                }
            }
        }

        // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
        Column {
            id: evidenceLines

            Layout.fillWidth: true
            visible: evidenceRepeater.count > 0
            spacing: column.spacing

            Repeater {
                id: evidenceRepeater

                model: card.model.evidence

                Line {
                    required property string modelData

                    width: evidenceLines.width
                    text: modelData
                    font.pixelSize: 11
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: !card.model.supported
            spacing: 8

            Line {
                visible: card.model.doubao
                text: card.model.doubaoTexts[0]
            }

            Line {
                visible: card.model.doubao
                text: card.model.doubaoTexts[1]
            }

            DoubaoWorkOpenButton {
                visible: card.model.doubao
                store: card.store
                installed: card.model.installed
            }

            Line {
                visible: !card.model.doubao
                text: card.model.unsupportedText
            }
        }

        ColumnLayout {
            objectName: "supportedSection"
            Layout.fillWidth: true
            visible: card.model.supported
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                visible: card.model.paused
                spacing: 10

                Line {
                    text: card.model.pausedText
                }

                LuneButton {
                    objectName: "featureSettings"
                    text: card.model.featureSettingsTitle
                    onClicked: card.page.showFeatureSettings()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Line {
                    text: card.model.sessionsRead
                }

                LuneButton {
                    objectName: "cardConnect"
                    text: card.model.connectTitle
                    prominent: true
                    enabled: card.model.connectEnabled
                    onClicked: card.page.cardConnect(card.model.provider)
                }

                LuneButton {
                    objectName: "disconnect"
                    visible: card.model.enabled
                    text: card.model.disconnectTitle
                    onClicked: card.page.disconnectAgent(card.model.provider)
                }

                LuneButton {
                    visible: card.model.openTitle !== ""
                    text: card.model.openTitle
                    enabled: card.model.installed
                    onClicked: card.page.openAgent(card.model.provider)
                }
            }

            OpenRefusalNote {
                Layout.fillWidth: true
                text: card.model.openRefusal
            }

            Line {
                text: card.model.lastRead
                font.pixelSize: 11
            }

            Line {
                text: card.model.explanation
            }

            Line {
                text: card.model.partialWarning
                color: LuneTheme.amber
            }

            Line {
                text: card.model.emptyLogs
            }

            Line {
                text: card.model.kimiQuota
            }

            Line {
                text: card.model.kimiQuotaError
                color: LuneTheme.amber
            }

            Line {
                text: card.model.credits
                color: LuneTheme.amber
            }

            Line {
                objectName: "cardError"
                text: card.model.error
                color: LuneTheme.amber
            }

            AppUpdateRecoveryButton {
                visible: card.model.showsUpdateCheck
            }
        }

        HookConnectionSlot {
            Layout.fillWidth: true
            visible: card.model.hookProvider !== ""
            store: card.store
            provider: card.model.hookProvider
            quota: card.model.hookQuota
        }

        LuneViewLoader {
            Layout.fillWidth: true
            active: card.model.openCode && card.openCodeView !== null
            visible: active
            content: card.openCodeView
        }
    }
}
