import QtQuick
import Ferrolune.Settings

// The settings window over the window's services: the hot key, the screens, the key recorder,
// the system notification block and the connections page.
SettingsView {
    id: page

    // The workbench window (a var: typing it would make the two files depend on each other).
    required property var host

    store: page.host.store
    shortcutRegistrar: page.host.shortcutRegistrar
    screens: page.host.screens
    shortcutRecorder: page.host.shortcutRecorder ? page.host.recorderView : null
    notificationSettings: page.host.notificationCoordinator ? page.host.notificationBlock : null
    connectionsView: page.host.settingsConnections
    onDismissRequested: page.host.closeSettings()
}
