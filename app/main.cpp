#include "app/design/LuneAppSettings.h"
#include "app/design/LuneAppearanceStore.h"
#include "app/shell/FerroluneApplicationDelegate.h"
#include "app/shell/InertShellServices.h"
#include "app/shell/QmlAlertPresenter.h"
#include "app/shell/TrayIcon.h"
#include "app/shell/WorkbenchWindow.h"
#include "core/localization/LuneLocalization.h"
#include "platform/BuildInfo.h"
#include "platform/DataDirectory.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDir>
#include <QProcessEnvironment>
#include <QtQml/qqmlextensionplugin.h>
#include <string_view>

Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_WorkbenchPlugin)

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

} // namespace

int main(int argc, char* argv[])
{
    if (asksOnlyForInformation(argc, argv)) {
        QCoreApplication information(argc, argv);
        processCommandLine(information);
    }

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
    services.statusItem = std::make_unique<TrayIcon>(showWorkbench, quit);
    services.compactPanel = std::make_unique<InertCompactPanel>();
    services.globalShortcut = std::make_unique<InertGlobalShortcut>();
    services.hoverMonitor = std::make_unique<InertHoverMonitor>();
    services.featureServices = std::make_unique<InertFeatureServices>();

    FerroluneApplicationDelegate applicationDelegate(std::move(environment), std::move(services),
                                                     LuneAppSettings::shared(), LuneAppearanceStore::shared(),
                                                     LuneLocalization::shared());
    delegate = &applicationDelegate;
    if (const auto status = applicationDelegate.applicationDidFinishLaunching())
        return *status;
    return QApplication::exec();
}
