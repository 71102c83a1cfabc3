pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Shell

// The workbench window: the sessions the store lists, and the way out when no tray exists.
Window {
    id: window

    required property WorkbenchShell shell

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
        anchors.margins: 24
        spacing: 16

        Rectangle {
            objectName: "trayHostMessage"
            Layout.fillWidth: true
            visible: window.shell.trayHostMissing
            implicitHeight: trayRow.implicitHeight + 16
            radius: 8
            color: Qt.rgba(LuneTheme.amber.r, LuneTheme.amber.g, LuneTheme.amber.b, 0.12)
            border.color: Qt.rgba(LuneTheme.amber.r, LuneTheme.amber.g, LuneTheme.amber.b, 0.45)

            RowLayout {
                id: trayRow

                anchors.fill: parent
                anchors.leftMargin: 14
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

        Text {
            text: window.shell.heading
            textFormat: Text.PlainText
            color: LuneTheme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 10
            color: LuneTheme.surface
            border.color: LuneTheme.line
            clip: true

            ListView {
                id: list

                anchors.fill: parent
                anchors.margins: 1
                model: window.shell.sessions
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: SessionRow {
                    width: list.width
                    now: window.shell.now
                    last: index === list.count - 1
                }
            }
        }
    }
}
