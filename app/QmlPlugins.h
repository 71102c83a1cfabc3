#pragma once

// The application's QML modules, linked statically. Include it in exactly one source of each
// executable that shows the application's windows: the application and the tests that walk it.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_ServersPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_UsagePlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_WorkbenchPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_HarnessPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_NotificationsPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_ContinuityPlugin)
