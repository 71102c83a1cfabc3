import QtQuick
import QtQuick.Layouts
import QtQml.Models
import Ferrolune.Connections
import Ferrolune.Continuity
import Ferrolune.Conversations
import Ferrolune.Design
import Ferrolune.Harness
import Ferrolune.Hooks
import Ferrolune.Notifications
import Ferrolune.Servers
import Ferrolune.Settings
import Ferrolune.Shell
import Ferrolune.Usage
import Ferrolune.Tools
import Ferrolune.Workbench

// The workbench window: the workbench content, and the way out when no tray exists.
LuneWindow {
    id: window

    required property WorkbenchShell shell
    required property WorkbenchStore store
    required property LuneMainMenu menu
    required property LocalServersPage servers
    // The store's dsh and OpenCode controllers, for the connection cards' forms.
    property var harnessController: null
    property var openCodeController: null
    // What the settings window needs of the shell; absent where no hot key exists.
    property SettingsShortcutRegistrar shortcutRegistrar: null
    property LuneShortcutRecorder shortcutRecorder: null
    property var screens: []
    property QtObject notificationCoordinator: null
    // Null until the feature services exist.
    property LuneQuickActionsPage actions: null
    property LuneSavedViewsPage views: null
    // The followed conversation file, shown above the connections page's import controls.
    property SelectedConversationFileModel conversationFile: null

    width: 1060
    height: 730
    minimumWidth: 880
    minimumHeight: 610
    title: "Ferrolune"
    color: LuneTheme.background

    // Closing only hides the window; the tray icon or Reopen brings the same one back, with
    // its place and state.
    onClosing: close => {
        close.accepted = false;
        window.hide();
    }

    // The menu's key equivalents, whichever of the application's windows has the keyboard.
    Instantiator {
        model: window.menu.shortcuts

        Shortcut {
            required property string modelData

            sequence: modelData
            context: Qt.ApplicationShortcut
            // `window` is in this delegate's scope, which the linter cannot see.
            onActivated: window.menu.activateShortcut(modelData) // qmllint disable unqualified
        }
    }

    Connections {
        target: window.menu

        function onMinimizeRequested() {
            window.showMinimized();
        }

        function onCloseRequested() {
            window.close();
        }
    }

    AboutWindow {
        menu: window.menu
        host: window.contentItem
    }

    // The settings page loads these two blocks, so they cannot be bound to this file; qmllint
    // cannot see that `window` is in their scope.
    Component {
        id: notificationBlock

        NotificationSettingsView {
            coordinator: window.notificationCoordinator // qmllint disable unqualified
        }
    }

    Component {
        id: recorderView

        LuneKeyRecorderView {
            recorder: window.shortcutRecorder // qmllint disable unqualified
        }
    }

    // The settings window's agents page: the workbench's connections page, untitled.
    Component {
        id: settingsConnections

        Item {
            DeepSeekHarnessConnectionForm {
                id: settingsHarness

                controller: window.harnessController // qmllint disable unqualified
            }

            ConnectionsView {
                anchors.fill: parent
                store: window.store // qmllint disable unqualified
                harnessForm: window.harnessController ? settingsHarness : null // qmllint disable unqualified
                harnessView: harnessSection // qmllint disable unqualified
                openCodeView: openCodeSection // qmllint disable unqualified
                conversationFileView: window.conversationFile ? conversationFileSection : null // qmllint disable unqualified
                // A confirmed import closes the settings sheet.
                onDismissRequested: content.model.closeSettings() // qmllint disable unqualified
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "trayHostMessage"
            Layout.fillWidth: true
            visible: window.shell.trayHostMissing
            implicitHeight: trayRow.implicitHeight + 16
            color: Qt.rgba(LuneTheme.amber.r, LuneTheme.amber.g, LuneTheme.amber.b, 0.12)

            RowLayout {
                id: trayRow

                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 8
                spacing: 10

                LuneSymbol {
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    name: "tray"
                    color: LuneTheme.amber
                }

                Text {
                    Layout.fillWidth: true
                    text: window.shell.trayHostMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: LuneTheme.text
                    font.pixelSize: 13
                }

                LuneButton {
                    objectName: "quitButton"
                    text: window.shell.quitTitle
                    onClicked: window.shell.quit()
                }
            }
        }

        Rectangle {
            objectName: "displayNotice"
            Layout.fillWidth: true
            visible: window.shell.displayNotice !== ""
            implicitHeight: displayText.implicitHeight + 16
            color: Qt.rgba(LuneTheme.amber.r, LuneTheme.amber.g, LuneTheme.amber.b, 0.12)

            Text {
                id: displayText

                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                verticalAlignment: Text.AlignVCenter
                text: window.shell.displayNotice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: LuneTheme.text
                font.pixelSize: 13
            }
        }

        Rectangle {
            objectName: "workbenchHeader"
            Layout.fillWidth: true
            implicitHeight: 48
            color: LuneTheme.background

            HeaderToolButton {
                objectName: "menuButton"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                symbol: "line.3.horizontal"
                text: window.menu.menuTitle
                toolTipText: window.menu.menuTitle
                onClicked: {
                    window.menu.prepare(window.activeFocusItem);
                    mainMenu.popup(this, 0, height + 4);
                }

                LuneMenu {
                    id: mainMenu

                    // Wide enough for the longest English title beside its key.
                    width: 280

                    MainMenuSection {
                        menu: mainMenu
                        entries: window.menu.head
                    }

                    LuneMenu {
                        id: editMenu

                        width: 280
                        title: window.menu.editMenu.title

                        MainMenuSection {
                            menu: editMenu
                            entries: window.menu.editMenu
                        }
                    }

                    LuneMenu {
                        id: windowMenu

                        width: 280
                        title: window.menu.windowMenu.title

                        MainMenuSection {
                            menu: windowMenu
                            entries: window.menu.windowMenu
                        }
                    }

                    MainMenuSection {
                        menu: mainMenu
                        entries: window.menu.tail
                        appended: true
                    }
                }
            }

            WorkbenchNavigation {
                anchors.centerIn: parent
                width: 330
                model: content.model
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                HeaderToolButton {
                    objectName: "compactButton"
                    symbol: "menubar.rectangle"
                    text: window.menu.compactTitle
                    toolTipText: window.menu.compactToolTip
                    onClicked: window.menu.toggleCompactPanel()
                }

                HeaderToolButton {
                    objectName: "settingsButton"
                    symbol: "gearshape"
                    text: window.menu.settingsTitle
                    toolTipText: window.menu.settingsToolTip
                    onClicked: window.menu.showSettings()
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 0.5
                color: LuneTheme.line
            }
        }

        WorkbenchView {
            id: content

            Layout.fillWidth: true
            Layout.fillHeight: true
            store: window.store
            serversPage: Component {
                LocalServersView {
                    // Not bound: the servers page is loaded by the workbench's page area; qmllint cannot see
                    // that `window` is in this delegate's scope.
                    page: window.servers // qmllint disable unqualified
                }
            }
            // The page slots below are loaded by the workbench's page area too: not bound, for the same reason.
            continuityPage: Component {
                ContinuityView {
                    store: window.store // qmllint disable unqualified
                }
            }
            usagePage: Component {
                UsageView {
                    store: window.store // qmllint disable unqualified
                    quotaSelectionView: Component {
                        OfficialHookQuotaSelectionView {
                            store: window.store // qmllint disable unqualified
                        }
                    }
                }
            }
            settingsContent: Component {
                SettingsView {
                    store: window.store // qmllint disable unqualified
                    shortcutRegistrar: window.shortcutRegistrar // qmllint disable unqualified
                    screens: window.screens // qmllint disable unqualified
                    shortcutRecorder: window.shortcutRecorder ? recorderView : null // qmllint disable unqualified
                    notificationSettings: window.notificationCoordinator ? notificationBlock : null // qmllint disable unqualified
                    connectionsView: settingsConnections // qmllint disable unqualified
                    onDismissRequested: content.model.closeSettings() // qmllint disable unqualified
                }
            }
            connectionsPage: Component {
                Item {
                    DeepSeekHarnessConnectionForm {
                        id: connectionsHarness

                        controller: window.harnessController // qmllint disable unqualified
                    }

                    ConnectionsView {
                        anchors.fill: parent
                        anchors.leftMargin: 24
                        anchors.rightMargin: 24
                        store: window.store // qmllint disable unqualified
                        titled: true
                        harnessForm: window.harnessController ? connectionsHarness : null // qmllint disable unqualified
                        harnessView: harnessSection // qmllint disable unqualified
                        openCodeView: openCodeSection // qmllint disable unqualified
                        conversationFileView: window.conversationFile ? conversationFileSection : null // qmllint disable unqualified
                    }
                }
            }
            gettingStartedPage: Component {
                Item {
                    DeepSeekHarnessConnectionForm {
                        id: guideHarness

                        controller: window.harnessController // qmllint disable unqualified
                    }

                    GettingStartedView {
                        anchors.fill: parent
                        store: window.store // qmllint disable unqualified
                        harnessForm: window.harnessController ? guideHarness : null // qmllint disable unqualified
                        harnessView: harnessSection // qmllint disable unqualified
                        openCodeView: openCodeSection // qmllint disable unqualified
                        onShowCompact: window.menu.toggleCompactPanel() // qmllint disable unqualified
                    }
                }
            }
            actionsPage: window.actions ? actionsComponent : null
            viewsPage: window.views ? viewsComponent : null
        }
    }

    // The connection cards load these sections and pages from their own files: not bound either.
    Component {
        id: harnessSection

        DeepSeekHarnessServiceConnectionView {
            form: DeepSeekHarnessConnectionForm {
                controller: window.harnessController // qmllint disable unqualified
            }
        }
    }

    Component {
        id: openCodeSection

        OpenCodeServerConnectionView {
            controller: window.openCodeController // qmllint disable unqualified
        }
    }

    Component {
        id: conversationFileSection

        SelectedConversationFileView {
            model: window.conversationFile // qmllint disable unqualified
        }
    }

    Component {
        id: actionsComponent

        LuneQuickActionsView {
            page: window.actions // qmllint disable unqualified
        }
    }

    Component {
        id: viewsComponent

        LuneSavedViewsView {
            page: window.views // qmllint disable unqualified
        }
    }
}
