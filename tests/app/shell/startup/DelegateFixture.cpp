/*
 * Builds an application delegate whose home, data and appearance settings lie in a temporary
 * directory and whose shell services write to a shared log. Tests set the fixture's hooks and
 * flags first, then call makeDelegate, which reads them once, and use settle to let queued work
 * run.
 */
#include "DelegateFixture.h"

#include "core/localization/LuneLocalization.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

void DelegateFixture::SetUpTestSuite()
{
    // Qt allows one application object per process, so one made by an earlier suite is kept.
    if (QCoreApplication::instance() != nullptr)
        return;
    // Has to be set before the constructor below, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so they are
    // static.
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

DelegateFixture::DelegateFixture()
    : dataDirectory(QString::fromStdString(temporary.file("data"))),
      appearance(std::make_unique<QSettings>(QString::fromStdString(temporary.file("appearance.ini")),
                                             QSettings::IniFormat))
{
    QDir().mkpath(QString::fromStdString(temporary.file("home")));
}

FerroluneApplicationDelegate& DelegateFixture::makeDelegate(QDBusConnection bus, QDBusConnection systemBus)
{
    FerroluneApplicationDelegate::Environment environment;
    environment.dataDirectory = dataDirectory;
    environment.bundleIdentifier = u"app.ferrolune.Ferrolune.Tests"_s;
    environment.home = QString::fromStdString(temporary.file("home"));
    environment.bus = std::move(bus);
    environment.systemBus = std::move(systemBus);
    // Quitting is recorded instead of done. The lambda holds its own share of the log, which so
    // lives as long as the callback.
    environment.terminate = [log = log] { log->calls << u"app.terminate"_s; };
    environment.adjustStoreServices = adjustStoreServices;
    environment.systemAppearance = systemAppearance;
    ShellServices services = recordingShellServices(log);
    if (adjustShellServices)
        adjustShellServices(services);
    // On a second call the new delegate is built before the old one is destroyed.
    delegate = std::make_unique<FerroluneApplicationDelegate>(
        std::move(environment), std::move(services), sharedSettings ? LuneAppSettings::shared() : settings,
        appearance, LuneLocalization::shared());
    return *delegate;
}

void DelegateFixture::settle(int milliseconds)
{
    QCoreApplication::processEvents();
    if (milliseconds > 0)
        QTest::qWait(milliseconds);
}

} // namespace ferrolune::test

namespace ferrolune::test {

void DelegateFixture::writeClaudeSession()
{
    const QString folder = QString::fromStdString(temporary.file("home/.claude/projects/-work-app"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder is the project's path with dashes for slashes, /work/app giving -work-app, and
    // the file is named after the sessionId in its line.
    QFile session(folder + u'/' + claudeSessionID + QStringLiteral(".jsonl"));
    ASSERT_TRUE(session.open(QIODevice::WriteOnly));
    session.write(R"({"type":"user","sessionId":"0f8fad5b-d9cb-469f-a165-70867728950e","cwd":"/work/app"})"
                  "\n");
}

} // namespace ferrolune::test
