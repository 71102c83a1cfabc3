import QtQuick
import Ferrolune.Design

// A manual update check for places that offer one; absent unless updates are configured.
LuneButton {
    id: root

    property AppUpdatePresentation updater: AppUpdatePresentation {}

    visible: updater.isConfigured
    text: Localized.text("检查 Ferrolune 更新")
    enabled: updater.canCheck
    onClicked: updater.checkForUpdates()
}
