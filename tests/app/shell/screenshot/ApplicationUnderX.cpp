/*
 * Runs the built program as a child process and finds its windows from outside, by title, process
 * id and size. The child lives in application, which start() fills; the window searches and
 * waitForExit() read it unchecked, so they must come after start().
 */
#include "ApplicationUnderX.h"

#include "testsupport/BuildPaths.h"
#include "testsupport/RequiredComponent.h"
#include "testsupport/shell/ScreenshotHarness.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

void ApplicationUnderX::SetUpTestSuite()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "shell_screenshot_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

void ApplicationUnderX::SetUp()
{
    FERROLUNE_REQUIRE_COMPONENT(!qEnvironmentVariableIsEmpty("DISPLAY") &&
                                    QGuiApplication::platformName() == u"xcb"_s,
                                "needs an X server (xvfb-run)");
}

void ApplicationUnderX::TearDown()
{
    // A test that ended before start() has no process here. Terminating first lets the program
    // quit by itself; kill is the fallback after ten seconds.
    if (application && application->state() != QProcess::NotRunning) {
        application->terminate();
        if (!application->waitForFinished(10000))
            application->kill();
    }
}

QProcess& ApplicationUnderX::start(const QString& language)
{
    // The path depends only on the language, so a second start in the same test finds what the
    // first run saved.
    const QString home = QString::fromStdString(temporary.file("home-" + language.toStdString()));
    QDir().mkpath(home);
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    environment.insert(u"FerroluneDataDirectory"_s, home + u"/data"_s);
    environment.insert(u"LANGUAGE"_s, language);
    environment.insert(u"LANG"_s, language + u".UTF-8"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // This destroys any earlier QProcess, which kills a child still running; end that one first if
    // its exit matters.
    application = std::make_unique<QProcess>();
    application->setProcessEnvironment(environment);
    application->setProcessChannelMode(QProcess::ForwardedChannels);
    application->start(QString::fromStdString(binaryDirectory() + "/Ferrolune"), {});
    EXPECT_TRUE(application->waitForStarted());
    return *application;
}

QString ApplicationUnderX::workbenchWindow()
{
    const auto deadline = QDeadlineTimer(20000);
    while (!deadline.hasExpired()) {
        for (const QString& id :
             ScreenshotHarness::waitForWindows(u"^Ferrolune$"_s, 1000, application->processId())) {
            const auto frame = ScreenshotHarness::geometry(id);
            // Other windows share the title, such as the 320 wide About window, so width decides.
            // Callers get an empty id after 20 seconds without a match.
            if (frame && frame->width() >= 880)
                return id;
        }
    }
    return {};
}

QStringList ApplicationUnderX::smallWindows(int side)
{
    QStringList found;
    for (const QString& id :
         ScreenshotHarness::waitForWindows(u"^Ferrolune$"_s, 1000, application->processId())) {
        const auto frame = ScreenshotHarness::geometry(id);
        if (frame && frame->width() <= side && frame->height() <= side)
            found << id;
    }
    return found;
}

bool ApplicationUnderX::waitForExit(int timeoutMs)
{
    // qWaitFor processes events while waiting, which lets QProcess notice the exit and update its
    // state.
    return QTest::qWaitFor([this] { return application->state() == QProcess::NotRunning; }, timeoutMs);
}

} // namespace ferrolune::test
