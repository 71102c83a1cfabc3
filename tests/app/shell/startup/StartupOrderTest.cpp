/*
 * Runs the application delegate against recording shell services and checks what they wrote to the
 * fixture's shared log, in order. A typical test builds the delegate with makeDelegate(), launches
 * it with applicationDidFinishLaunching(), resets the log, changes a setting, the display options
 * or the store, calls settle() and then compares the log or the store's observation state. The
 * last two tests look at the launch itself: which page it opens on, and how it stops when the data
 * directory's lock is already held.
 */
#include "DelegateFixture.h"
#include "app/store/FerroluneStore.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "platform/SystemAppearance.h"
#include "testsupport/LockHolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace ferrolune::test::startupOrderTest {
namespace {

using namespace Qt::StringLiterals;

using StartupOrder = DelegateFixture;

TEST_F(StartupOrder, LaunchWiresEverythingThenPresentsTheWorkbench)
{
    auto& launched = makeDelegate();
    EXPECT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);

    // The whole list is compared, so an extra, missing or moved call fails, including the second
    // trayHostMissing that comes just before the window is presented.
    const QStringList expected{
        u"menu.configure"_s,      u"features.configure"_s,          u"shortcut.action"_s,
        u"notifications.start"_s, u"statusItem.configure"_s,        u"workbench.trayHostMissing=0"_s,
        u"panel.orderFront"_s,    u"shortcut.register 49 6144"_s,   u"workbench.appearance"_s,
        u"panel.appearance"_s,    u"features.popoutAppearance"_s,   u"hover.start"_s,
        u"panel.collapse"_s,      u"workbench.trayHostMissing=0"_s, u"workbench.present"_s,
    };
    EXPECT_EQ(log->calls, expected);
    ASSERT_NE(launched.store(), nullptr);
    EXPECT_TRUE(launched.store()->observationLifecycle()->loopRunning());
    EXPECT_TRUE(QFile::exists(dataDirectory + u"/.ferrolune-instance.lock"_s));
}

// Every feature off and hover off: each step acts, in the documented order, with the store's
// own two steps first.
TEST_F(StartupOrder, SettingsChangeAppliesEveryFeatureInOrder)
{
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    ObservationLifecycle* observation = launched.store()->observationLifecycle();
    // These connections put the store's own changes into the same log as the shell's calls, so
    // their order relative to each other can be checked. A false value is written as 0.
    QObject::connect(observation, &ObservationLifecycle::historyAccessEnabledChanged, [this, observation] {
        log->calls << u"store.historyAccess=%1"_s.arg(observation->historyAccessEnabled());
    });
    QObject::connect(observation, &ObservationLifecycle::observationSessionsEnabledChanged,
                     [this, observation] {
                         log->calls << u"store.sessions=%1"_s.arg(observation->observationSessionsEnabled());
                     });
    log->calls.clear();

    // All four settings change in one update, and the list below expects one pass: each step
    // appears once.
    settings.update([](LuneUIConfiguration& value) {
        value.enabled.clear();
        value.hoverEnabled = false;
        value.menuBarEnabled = false;
        value.refreshSeconds = 30;
    });
    settle();

    const QStringList expected{
        u"store.historyAccess=0"_s,     u"store.sessions=0"_s,
        u"statusItem.remove"_s,         u"workbench.trayHostMissing=1"_s,
        u"panel.resetInteraction"_s,    u"panel.orderFront"_s,
        u"features.closePopouts"_s,     u"features.stopQuickCommands"_s,
        u"features.cancelWorkspaces"_s, u"shortcut.register 49 6144"_s,
        u"workbench.appearance"_s,      u"panel.appearance"_s,
        u"features.popoutAppearance"_s, u"hover.stop"_s,
    };
    EXPECT_EQ(log->calls, expected);
    // No signal of these two is logged, so they are read directly; the interval is the 30 set in
    // refreshSeconds.
    EXPECT_FALSE(observation->observationUsageEnabled());
    EXPECT_EQ(observation->observationRefreshInterval(), 30);
}

// A change of the desktop's display options reapplies the appearance and places the panel at
// once; after the end of the application nothing follows them.
TEST_F(StartupOrder, DisplayOptionsReapplyTheAppearance)
{
    SystemAppearance display{QDBusConnection(QString())};
    systemAppearance = &display;
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    log->calls.clear();

    display.setReduceTransparency(true);
    settle();
    const QStringList expected{u"workbench.appearance"_s, u"panel.appearance"_s,
                               u"features.popoutAppearance"_s, u"panel.accessibility"_s};
    EXPECT_EQ(log->calls, expected);

    // The log is cleared after terminating, so calls made by the shutdown itself don't count.
    // Setting the option back to false is a real change, because it was left at true above.
    launched.applicationWillTerminate();
    log->calls.clear();
    display.setReduceTransparency(false);
    settle();
    EXPECT_FALSE(log->calls.contains(u"panel.accessibility"_s));
}

TEST_F(StartupOrder, HoverTurnedOffDuringThePreviewCollapsesIt)
{
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    // Set after the launch, so the settings change meets a panel in preview. The expected call is
    // then collapsePreview in place of the resetInteraction seen when everything is switched off.
    log->phase = CompactPanelInterface::Phase::preview;
    log->calls.clear();

    settings.update([](LuneUIConfiguration& value) { value.hoverEnabled = false; });
    settle();

    EXPECT_TRUE(log->calls.contains(u"panel.collapsePreview"_s));
    EXPECT_FALSE(log->calls.contains(u"panel.resetInteraction"_s));
}

TEST_F(StartupOrder, TheBoardAloneKeepsSessionsObserved)
{
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);

    // The assignment replaces the whole set, leaving the board as the one enabled feature. With an
    // empty set, sessions observation goes off, as the all-off test shows.
    settings.update([](LuneUIConfiguration& value) { value.enabled = {LuneFeature::kanban}; });
    settle();

    EXPECT_TRUE(launched.store()->observationLifecycle()->observationSessionsEnabled());
    EXPECT_FALSE(launched.store()->observationLifecycle()->historyAccessEnabled());
}

TEST_F(StartupOrder, ManyStoreChangesLeadToOneReconcile)
{
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    // What the launch itself changed reconciles first.
    settle(2 * FerroluneApplicationDelegate::activityDebounceMilliseconds);
    // Reset only after two debounce periods, otherwise a reconcile left over from the launch would
    // be counted below.
    log->reconciles = 0;

    // Alternating the page makes each call differ from the one before: board for i = 0, sessions
    // for i = 1, and so on up to 19.
    for (int i = 0; i < 20; ++i)
        launched.store()->setPage(i % 2 == 0 ? WorkbenchPage::board : WorkbenchPage::sessions);
    settle();
    // Still zero, because settle() without an argument returns before the debounce has run out.
    EXPECT_EQ(log->reconciles, 0);

    // Waits for the first reconcile, then two more debounce periods, so that a second one would
    // show up as a count of 2.
    EXPECT_TRUE(QTest::qWaitFor([this] { return log->reconciles > 0; }, 5000));
    settle(2 * FerroluneApplicationDelegate::activityDebounceMilliseconds);
    EXPECT_EQ(log->reconciles, 1);
}

TEST_F(StartupOrder, OnlyACompletedOnboardingSkipsTheGettingStartedGuide)
{
    const struct
    {
        // Without a value no settings file is written at all, which stands for a first launch; the
        // trace shows that case as -1.
        std::optional<bool> onboardingCompleted;
        bool guide;
    } cases[] = {{std::nullopt, true}, {false, true}, {true, false}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.onboardingCompleted.has_value() ? int(*testCase.onboardingCompleted) : -1);
        // Each case has its own directory, settings and delegate, so no lock file or stored value
        // carries over. Locals are destroyed in reverse order, so the delegate goes before the
        // directory it works in.
        TemporaryDirectory directory;
        dataDirectory = QString::fromStdString(directory.path());
        if (testCase.onboardingCompleted) {
            LuneUIConfiguration value;
            value.onboardingCompleted = testCase.onboardingCompleted;
            QFile file(dataDirectory + u"/app-settings.json"_s);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(value.encoded());
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        LuneAppSettings fresh(nullptr);
        FerroluneApplicationDelegate::Environment environment;
        environment.dataDirectory = dataDirectory;
        environment.home = QString::fromStdString(temporary.file("home"));
        FerroluneApplicationDelegate launched(std::move(environment), recordingShellServices(log), fresh,
                                              appearance, LuneLocalization::shared());
        ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
        EXPECT_EQ(launched.store()->utilityPage() == WorkbenchUtilityPage::gettingStarted, testCase.guide);
    }
}

TEST_F(StartupOrder, ALeaseHeldElsewhereAlertsAndStopsBeforeWritingAnything)
{
    ASSERT_TRUE(QDir().mkpath(dataDirectory));
    const QString lockFile = dataDirectory + u"/.ferrolune-instance.lock"_s;
    // Taken before the launch and held until the test ends, so the delegate finds the lock
    // occupied throughout.
    const LockHolder holder(lockFile.toStdString());

    auto& launched = makeDelegate();
    // A value here ends the start with that code, where a successful launch gives std::nullopt.
    EXPECT_EQ(launched.applicationDidFinishLaunching(), 1);

    const QStringList alert{
        LuneL(u"无法打开本机数据目录"_s),
        LuneL(
            u"另一个 Ferrolune 可能正在使用这份数据，或目录暂不可访问。请关闭另一实例或检查目录权限后重试；现有数据未改动。"_s),
        LuneL(u"退出"_s)};
    EXPECT_EQ(log->alerts, alert);
    EXPECT_TRUE(log->calls.isEmpty()) << log->calls.join(u", "_s).toStdString();
    EXPECT_EQ(launched.store(), nullptr);
    // QDir::Hidden is needed because the lock file's name starts with a dot; without it the list
    // would be empty.
    EXPECT_EQ(QDir(dataDirectory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u".ferrolune-instance.lock"_s});
    // With no store created, asking for the workbench must neither fail nor reach a shell service.
    launched.presentWorkbench();
    EXPECT_TRUE(log->calls.isEmpty());
}

} // namespace
} // namespace ferrolune::test::startupOrderTest
