import QtQuick
import Ferrolune.Design
import Ferrolune.Settings

// The settings window over the window's services: the hot key, the screens, the key recorder,
// the system notification block and the connections page.
SettingsView {
    id: page

    // The workbench window, which holds the services the page is built over.
    required property Workbench host

    store: page.host.store
    shortcutRegistrar: page.host.shortcutRegistrar
    screens: page.host.screens
    shortcutRecorder: page.host.shortcutRecorder ? page.host.recorderView : null
    notificationSettings: page.host.notificationCoordinator ? page.host.notificationBlock : null
    // The workbench's connections page, untitled; a confirmed import closes the settings sheet.
    connectionsView: LuneViewContent {
        file: Qt.resolvedUrl("WorkbenchConnectionsPage.qml")
        properties: ({ "host": page.host, "dismissible": true })
    }
    onDismissRequested: page.host.closeSettings()
}
