import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Shell

// The About window: name, brand, versions and the one-line credits.
LuneWindow {
    id: about

    required property LuneMainMenu menu
    // An item of the workbench window: About opens centred on that window's screen.
    required property Item host

    x: host.Screen.virtualX + (host.Screen.width - width) / 2
    y: host.Screen.virtualY + (host.Screen.height - height) / 2
    width: 320
    height: column.implicitHeight + 48
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    title: menu.aboutName
    color: LuneTheme.background
    visible: menu.aboutShown
    onClosing: menu.closeAbout()

    Connections {
        target: about.menu

        function onAboutRaiseRequested() {
            about.raise();
            about.requestActivate();
        }
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 24
        spacing: 10

        LuneBrandMark {
            Layout.alignment: Qt.AlignHCenter
            size: 64
        }

        Text {
            Layout.fillWidth: true
            text: about.menu.aboutName
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: LuneTheme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "aboutVersion"
            Layout.fillWidth: true
            text: about.menu.aboutVersion
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: LuneTheme.muted
            font.pixelSize: 12
        }

        Text {
            Layout.fillWidth: true
            text: about.menu.aboutCredits
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: LuneTheme.text
            font.pixelSize: 13
        }

        LuneButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            text: about.menu.aboutButton
            prominent: true
            onClicked: about.menu.closeAbout()
        }
    }
}
