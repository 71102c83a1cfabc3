#include "app/design/LuneAppSettings.h"
#include "app/design/LuneAppearanceStore.h"
#include "app/panel/FerrolunePanelStore.h"
#include "app/shell/CompactPanelHost.h"
#include "app/shell/FerroluneApplicationDelegate.h"
#include "app/shell/InertShellServices.h"
#include "app/shell/LuneHoverMonitor.h"
#include "app/shell/QmlAlertPresenter.h"
#include "app/shell/TrayIcon.h"
#include "app/shell/WorkbenchWindow.h"
#include "core/localization/LuneLocalization.h"
#include "platform/BuildInfo.h"
#include "platform/DataDirectory.h"
#include "platform/UptimeClock.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDir>
#include <QProcessEnvironment>
#include <QtQml/qqmlextensionplugin.h>
#include <string_view>

Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_WorkbenchPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_HarnessPlugin)

using namespace Qt::StringLiterals;
using namespace ferrolune;

namespace {

StoreServices::Environment processEnvironment()
{
    StoreServices::Environment environment;
    const auto system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        environment.insert(key, system.value(key));
    return environment;
}

void processCommandLine(const QCoreApplication& application)
{
    QCoreApplication::setApplicationName(u"Ferrolune"_s);
    QCoreApplication::setApplicationVersion(BuildInfo::version());
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Watches the sessions, quotas and hook events of your AI coding agents."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(application);
}

// --help and --version are answered without a display.
bool asksOnlyForInformation(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-v" ||
            argument == "--version")
            return true;
    }
    return false;
}

// The top panel places itself at an exact spot of the screen, which only X11 allows: under
// Wayland the application runs through XWayland.
void preferX11()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace

int main(int argc, char* argv[])
{
    if (asksOnlyForInformation(argc, argv)) {
        QCoreApplication information(argc, argv);
        processCommandLine(information);
    }

    preferX11();
    QApplication application(argc, argv);
    processCommandLine(application);
    QApplication::setDesktopFileName(u"ferrolune"_s);
    // A tray application: closing the workbench leaves it running.
    QApplication::setQuitOnLastWindowClosed(false);

    FerroluneApplicationDelegate::Environment environment;
    environment.dataDirectory = DataDirectory::path();
    environment.bundleIdentifier = BuildInfo::value(u"CFBundleIdentifier"_s).value_or(QVariant()).toString();
    environment.home = QDir::homePath();
    environment.processEnvironment = processEnvironment();
    environment.bus = QDBusConnection::sessionBus();

    FerroluneApplicationDelegate* delegate = nullptr;
    const auto quit = [&delegate] {
        if (delegate)
            delegate->quit();
    };
    const auto showWorkbench = [&delegate] {
        if (delegate)
            delegate->presentWorkbench();
    };

    ShellServices services;
    services.alerts = std::make_unique<QmlAlertPresenter>();
    services.mainMenu = std::make_unique<InertMainMenu>();
    services.workbench = std::make_unique<WorkbenchWindow>(quit);
    CompactPanelHost::Hooks panelHooks;
    panelHooks.businessStarted = [&delegate] { return delegate && delegate->store(); };
    panelHooks.makeStore = [&delegate]() -> std::unique_ptr<PanelStore> {
        return std::make_unique<FerrolunePanelStore>(*delegate->store());
    };
    panelHooks.presentWorkbench = showWorkbench;
    panelHooks.hoverMonitoringChanged = [&delegate] {
        if (delegate)
            delegate->updateHoverMonitoring();
    };
    panelHooks.requestHoverSample = [&delegate] {
        if (delegate)
            delegate->services().hoverMonitor->requestSample();
    };
    panelHooks.uptime = UptimeClock::uptime;
    auto compactPanel = std::make_unique<CompactPanelHost>(LuneAppSettings::shared(), std::move(panelHooks));
    CompactPanelHost* panel = compactPanel.get();
    TrayIcon::Actions trayActions;
    trayActions.showWorkbench = showWorkbench;
    trayActions.toggleCompactExpansion = [panel] { panel->toggleExpansion(); };
    trayActions.compactExpanded = [panel] {
        return panel->phase() == CompactPanelInterface::Phase::expanded;
    };
    trayActions.quit = quit;
    auto trayIcon = std::make_unique<TrayIcon>(std::move(trayActions));
    QObject::connect(&panel->presentation(), &LuneCompactPresentation::valueChanged, trayIcon.get(),
                     &TrayIcon::labelMenu);
    services.statusItem = std::move(trayIcon);
    services.compactPanel = std::move(compactPanel);
    services.globalShortcut = std::make_unique<InertGlobalShortcut>();
    services.hoverMonitor = std::make_unique<LuneHoverMonitor>();
    services.featureServices = std::make_unique<InertFeatureServices>();

    FerroluneApplicationDelegate applicationDelegate(std::move(environment), std::move(services),
                                                     LuneAppSettings::shared(), LuneAppearanceStore::shared(),
                                                     LuneLocalization::shared());
    delegate = &applicationDelegate;
    if (const auto status = applicationDelegate.applicationDidFinishLaunching())
        return *status;
    return QApplication::exec();
}
