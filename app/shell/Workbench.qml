pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQml.Models
import Ferrolune.Conversations
import Ferrolune.Design
import Ferrolune.Settings
import Ferrolune.Shell
import Ferrolune.Workbench

// The workbench window: the workbench content, and the way out when no tray exists.
LuneWindow {
    id: window

    required property WorkbenchShell shell
    required property WorkbenchStore store
    required property LuneMainMenu menu
    // The services of the pages backed by one of their own, by the input name their routes give
    // them (built in WorkbenchWindow); a service not made yet is absent and its page waits.
    required property var pageServices
    // What the settings window needs of the shell; absent where no hot key exists.
    property SettingsShortcutRegistrar shortcutRegistrar: null
    property LuneShortcutRecorder shortcutRecorder: null
    property var screens: []
    property QtObject notificationCoordinator: null
    // The followed conversation file, shown above the connections page's import controls.
    readonly property SelectedConversationFileModel conversationFile: SelectedConversationFileModel {
        store: window.store
    }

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
            onActivated: window.menu.activateShortcut(modelData)
        }
    }

    AboutWindow {
        menu: window.menu
        host: window
        menuReach: menuButton.x + mainMenu.width + windowMenu.width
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
                id: menuButton

                objectName: "menuButton"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                symbol: "line.3.horizontal"
                text: window.menu.menuTitle
                // Not over the menu's first entry while the menu is open.
                toolTipText: mainMenu.visible ? "" : window.menu.menuTitle
                onClicked: {
                    window.menu.prepare(window.activeFocusItem);
                    mainMenu.popup(this, 0, height + 4);
                }

                LuneMenu {
                    id: mainMenu

                    objectName: "mainMenu"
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
            reachableOverSheet: menuButton
            inputs: Object.assign({ "host": window }, window.pageServices)
        }
    }

    // Closes the settings sheet (the settings window's Done, and a confirmed import).
    function closeSettings() {
        content.model.closeSettings();
    }

    // The views that the connection cards and the settings window show deep inside their own
    // files, each a file with the properties it takes.
    readonly property LuneViewContent harnessSection: LuneViewContent {
        file: Qt.resolvedUrl("WorkbenchHarnessSection.qml")
        properties: ({ "store": window.store })
    }
    readonly property LuneViewContent openCodeSection: LuneViewContent {
        file: "qrc:/qt/qml/Ferrolune/Servers/OpenCodeServerConnectionView.qml"
        properties: ({ "store": window.store })
    }
    readonly property LuneViewContent conversationFileSection: LuneViewContent {
        file: "qrc:/qt/qml/Ferrolune/Conversations/SelectedConversationFileView.qml"
        properties: ({ "model": window.conversationFile })
    }
    readonly property LuneViewContent notificationBlock: LuneViewContent {
        file: "qrc:/qt/qml/Ferrolune/Notifications/NotificationSettingsView.qml"
        properties: ({ "coordinator": window.notificationCoordinator })
    }
    readonly property LuneViewContent recorderView: LuneViewContent {
        file: Qt.resolvedUrl("LuneKeyRecorderView.qml")
        properties: ({ "recorder": window.shortcutRecorder })
    }
}
