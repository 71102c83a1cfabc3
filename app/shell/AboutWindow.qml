import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Shell

// The About window: name, brand, versions and the one-line credits.
LuneWindow {
    id: about

    required property LuneMainMenu menu
    // The workbench window: About opens beside it, right of where the menu and its submenus
    // drop down (`menuReach` from its left edge), so it never covers them.
    required property Window host
    required property real menuReach

    width: 320
    height: column.implicitHeight + 48
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    title: menu.aboutName
    color: LuneTheme.background
    visible: false
    onClosing: menu.closeAbout()

    // On the workbench's screen, vertically centred on the workbench. A window's screen offers
    // its place and size, not the area free of panels.
    function place() {
        const area = about.host.Screen;
        const left = about.host.x + about.menuReach + 24;
        const top = about.host.y + (about.host.height - about.height) / 2;
        about.x = Math.max(area.virtualX, Math.min(left, area.virtualX + area.width - about.width));
        about.y = Math.max(area.virtualY, Math.min(top, area.virtualY + area.height - about.height));
    }

    Connections {
        target: about.menu

        function onAboutShownChanged() {
            if (!about.menu.aboutShown) {
                about.hide();
                return;
            }
            about.place();
            about.show();
            about.requestActivate();
        }

        function onAboutRaiseRequested() {
            about.showNormal();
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
