#include "app/QmlPlugins.h"
#include "app/design/CompositorProbe.h"
#include "app/design/LuneAppSettings.h"
#include "app/design/LuneAppearanceStore.h"
#include "app/design/LuneQtTranslations.h"
#include "app/design/LuneTypography.h"
#include "app/notifications/LuneSystemNotificationTransport.h"
#include "app/panel/FerrolunePanelStore.h"
#include "app/shell/CompactPanelHost.h"
#include "app/shell/FerroluneApplicationDelegate.h"
#include "app/shell/LuneFeatureServices.h"
#include "app/shell/LuneGlobalShortcut.h"
#include "app/shell/LuneHoverMonitor.h"
#include "app/shell/LuneMainMenu.h"
#include "app/shell/LunePopoutWindows.h"
#include "app/shell/QmlAlertPresenter.h"
#include "app/shell/SystemNotificationCoordinator.h"
#include "app/shell/TrayIcon.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/store/FerroluneStore.h"
#include "core/localization/LuneLocalization.h"
#include "platform/BuildInfo.h"
#include "platform/ChildProcess.h"
#include "platform/DataDirectory.h"
#include "platform/SystemAppearance.h"
#include "platform/TerminationSignals.h"
#include "platform/UptimeClock.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <string_view>

using namespace Qt::StringLiterals;
using namespace ferrolune;

namespace {

// The environment the application was started with, without the variables it set for itself.
StoreServices::Environment processEnvironment()
{
    StoreServices::Environment environment;
    for (const QString& entry : ChildProcess::currentEnvironment()) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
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
// Wayland the application runs through XWayland. Its children still run natively.
void preferX11()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        ChildProcess::setOwnVariable("QT_QPA_PLATFORM", "xcb");
}

// Without a GPU render node Mesa draws with llvmpipe, whose LLVM and per-core threads weigh more
// than the rest of the application: Qt Quick's own software renderer draws these small windows.
bool drawsInSoftware()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return false;
    const bool forcedSoftware = qEnvironmentVariableIntValue("LIBGL_ALWAYS_SOFTWARE") != 0;
    return forcedSoftware || QDir(u"/dev/dri"_s).entryList({u"renderD*"_s}, QDir::System).isEmpty();
}

// A software frame of a few changed pixels (a live task's wave, about 13 a second) costs more in
// wake-ups than in drawing: before painting into a shared-memory image again Qt waits for a round
// trip to the X server, and each update waits out a 5 ms timer. Sending the changed pixels over the
// socket and drawing at once drop both. Read when the application starts; children keep their own.
void trimSoftwareFrameWakeups()
{
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM"))
        ChildProcess::setOwnVariable("QT_XCB_NO_MITSHM", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_UPDATE_IDLE_TIME"))
        ChildProcess::setOwnVariable("QT_QPA_UPDATE_IDLE_TIME", "0");
}

// Mesa's software renderer starts a thread per core, each with its own tile buffers, for windows
// of a few hundred pixels: two are plenty. Children keep every core.
void boundSoftwareRenderer()
{
    if (qEnvironmentVariableIsEmpty("LP_NUM_THREADS"))
        ChildProcess::setOwnVariable("LP_NUM_THREADS", "2");
}

} // namespace

int main(int argc, char* argv[])
{
    if (asksOnlyForInformation(argc, argv)) {
        QCoreApplication information(argc, argv);
        processCommandLine(information);
    }

    preferX11();
    boundSoftwareRenderer();
    const bool software = drawsInSoftware();
    if (software)
        trimSoftwareFrameWakeups();
    QApplication application(argc, argv);
    processCommandLine(application);
    if (software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication::setDesktopFileName(u"ferrolune"_s);
    // A tray application: closing the workbench leaves it running.
    QApplication::setQuitOnLastWindowClosed(false);
    const LuneQtTranslations qtTranslations(LuneLocalization::shared());
    const LuneTypography typography(LuneLocalization::shared());

    FerroluneApplicationDelegate::Environment environment;
    environment.dataDirectory = DataDirectory::path();
    environment.bundleIdentifier = BuildInfo::value(u"CFBundleIdentifier"_s).value_or(QVariant()).toString();
    environment.home = QDir::homePath();
    environment.processEnvironment = processEnvironment();
    environment.bus = QDBusConnection::sessionBus();
    environment.systemBus = QDBusConnection::systemBus();
    environment.systemAppearance = &SystemAppearance::shared();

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
    auto alerts = std::make_unique<QmlAlertPresenter>();
    QmlAlertPresenter* alertPresenter = alerts.get();
    services.alerts = std::move(alerts);
    WorkbenchWindow* workbench = nullptr;
    CompactPanelHost* panel = nullptr;
    LuneMainMenu::Actions menuActions;
    menuActions.showWorkbench = showWorkbench;
    menuActions.showSettings = [&delegate] {
        if (delegate)
            delegate->showSettings();
    };
    menuActions.toggleCompactPanel = [&panel] {
        if (panel)
            panel->toggleExpansion();
    };
    menuActions.hide = [&workbench] {
        if (workbench)
            workbench->hideApplication();
    };
    menuActions.quit = quit;
    menuActions.workbench = [&workbench]() -> QWindow* { return workbench ? workbench->window() : nullptr; };
    menuActions.settingsShown = [&delegate] {
        return delegate && delegate->store() && delegate->store()->showSettings();
    };
    LunePopoutWindows* popoutWindows = nullptr;
    menuActions.popouts = [&popoutWindows] {
        return popoutWindows ? popoutWindows->windows() : QList<QWindow*>();
    };
    auto mainMenu = std::make_unique<LuneMainMenu>(std::move(menuActions));
    auto workbenchWindow = std::make_unique<WorkbenchWindow>(quit, *mainMenu);
    workbench = workbenchWindow.get();
    services.mainMenu = std::move(mainMenu);
    services.workbench = std::move(workbenchWindow);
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
    panelHooks.reduceMotion = [] { return !SystemAppearance::shared().animationsEnabled(); };
    panelHooks.compositing = CompositorProbe::compositing;
    auto compactPanel = std::make_unique<CompactPanelHost>(LuneAppSettings::shared(), std::move(panelHooks));
    panel = compactPanel.get();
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
    services.globalShortcut = std::make_unique<LuneGlobalShortcut>(LuneAppSettings::shared());
    workbench->setGlobalShortcut(services.globalShortcut.get());
    workbench->setNotificationCoordinator([&delegate]() -> QObject* {
        auto* system = delegate ? dynamic_cast<SystemNotificationCoordinator*>(
                                      delegate->services().featureServices->notifications())
                                : nullptr;
        return system ? &system->coordinator() : nullptr;
    });
    services.hoverMonitor = std::make_unique<LuneHoverMonitor>();
    auto popouts = std::make_unique<LunePopoutWindows>(
        [] { return LuneAppSettings::shared().configuration().enabled.contains(LuneFeature::popout); },
        [workbench](const AgentSession& session) { return workbench->createPopout(session); });
    popoutWindows = popouts.get();
    workbench->setPopoutOpener(
        [popoutWindows](const AgentSession& session) { popoutWindows->open(session); });
    auto featureServices = std::make_unique<LuneFeatureServices>(
        [](const QString& dataDirectory) {
            LuneNotificationEnvironment notificationEnvironment;
            notificationEnvironment.applicationActive = [] {
                return QGuiApplication::applicationState() == Qt::ApplicationActive;
            };
            return std::make_unique<SystemNotificationCoordinator>(
                dataDirectory, std::make_unique<LuneSystemNotificationTransport>(),
                std::move(notificationEnvironment));
        },
        std::move(popouts));
    LuneFeatureServices* features = featureServices.get();
    workbench->setToolServices([features] { return features->actions(); },
                               [features] { return features->views(); });
    services.featureServices = std::move(featureServices);

    FerroluneApplicationDelegate applicationDelegate(std::move(environment), std::move(services),
                                                     LuneAppSettings::shared(), LuneAppearanceStore::shared(),
                                                     LuneLocalization::shared());
    delegate = &applicationDelegate;
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &applicationDelegate,
                     &FerroluneApplicationDelegate::terminateFromSignal);
    // An alert shown before the event loop (the data directory refused) ends with the process.
    QObject::connect(&terminationSignals, &TerminationSignals::received, &applicationDelegate,
                     [alertPresenter] { alertPresenter->endForTermination(); });
    if (const auto status = applicationDelegate.applicationDidFinishLaunching())
        return *status;
    return QApplication::exec();
}
