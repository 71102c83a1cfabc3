pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Shell
import Ferrolune.Workbench

// The workbench window: the workbench content, and the way out when no tray exists.
Window {
    id: window

    required property WorkbenchShell shell
    required property WorkbenchStore store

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

    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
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
            objectName: "workbenchHeader"
            Layout.fillWidth: true
            implicitHeight: 48
            color: LuneTheme.background

            WorkbenchNavigation {
                anchors.centerIn: parent
                width: 330
                model: content.model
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
        }
    }
}
