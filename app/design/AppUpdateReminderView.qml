import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// The workbench's notice while a scheduled update waits for the user.
Rectangle {
    id: root

    property AppUpdatePresentation updater: AppUpdatePresentation {}

    visible: updater.updateAvailable
    implicitWidth: row.implicitWidth + 24
    implicitHeight: visible ? row.implicitHeight + 24 : 0
    color: LuneTheme.faded(LuneTheme.blue, 0.1)

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        LuneSymbol {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: "arrow.down.circle"
            color: LuneTheme.blue
        }
        Text {
            text: Localized.text("Ferrolune 有可用更新")
            font.pixelSize: 12
            color: LuneTheme.text
        }
        Item { Layout.fillWidth: true }
        LuneButton {
            objectName: "viewUpdateButton"
            text: Localized.text("查看更新")
            font.pixelSize: 12
            enabled: root.updater.canCheck
            onClicked: root.updater.checkForUpdates()
        }
    }
}
