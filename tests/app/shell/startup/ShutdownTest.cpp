/*
 * Checks how the delegate comes to an end, through a user's quit, a signal or the ordered stop,
 * and how system sleep pauses it and wake resumes it. Shutdown launches with a fake harness
 * controller whose answer and delay the tests set, then clears the log so that it holds only what
 * follows. A quit asks the store to finish first and ends in either a logged terminate or an
 * alert. SleepAndWake adds a mock logind on a private bus and drives the delegate with its
 * signals.
 */
#include "DelegateFixture.h"
#include "app/store/FerroluneStore.h"
#include "core/localization/LuneL.h"
#include "core/storage/AppDataLease.h"
#include "testsupport/LockHolder.h"
#include "testsupport/RequiredComponent.h"
#include "testsupport/store/FakeDeepSeekHarnessController.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <chrono>

namespace ferrolune::test::shutdownTest {
namespace {

using namespace Qt::StringLiterals;

class Shutdown : public DelegateFixture
{
protected:
    // Launches and leaves an empty log. The fake harness exists only from here on, so tests set
    // its answers after this call and before they quit.
    FerroluneApplicationDelegate& launch()
    {
        adjustStoreServices = [this](StoreServices& services) {
            auto held = std::make_unique<FakeDeepSeekHarnessController>();
            // The store owns the fake, so the pointer goes stale when the delegate is reset and is
            // renewed by the next launch.
            harness = held.get();
            services.deepSeekHarnessServiceController = std::move(held);
        };
        auto& launched = makeDelegate();
        EXPECT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
        log->calls.clear();
        return launched;
    }

    bool terminated() const { return log->calls.contains(u"app.terminate"_s); }

    FakeDeepSeekHarnessController* harness = nullptr;
};

TEST_F(Shutdown, QuitWithNothingPendingTerminatesWithoutAnAlert)
{
    auto& launched = launch();
    launched.quit();
    ASSERT_TRUE(QTest::qWaitFor([this] { return terminated(); }, 2000));
    EXPECT_TRUE(log->alerts.isEmpty());
    // Each attempt to finish adds one timeout, so the size counts attempts. Even with nothing
    // pending the harness is asked once.
    EXPECT_EQ(harness->finishTimeouts.size(), 1);
}

TEST_F(Shutdown, ARefusedQuitAlertsWithTheStoresReasonAndKeepsRunning)
{
    struct Case
    {
        const char* name;
        std::optional<QString> storeError;
        QString shownDetail;
    };
    // Passed through LuneL like the shown text, so the comparison holds in whichever language is
    // active.
    const QString fallback = LuneL(u"请稍后重试退出；本次断开状态和已有数据仍保留。"_s);
    const Case cases[] = {
        {"with the store's error", u"凭据仍在写入"_s, u"凭据仍在写入"_s},
        {"without one", std::nullopt, fallback},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The old recorders still share the old log, so whatever they write while the old delegate
        // is destroyed cannot reach the new one.
        log = std::make_shared<ShellLog>();
        delegate.reset();
        auto& launched = launch();
        harness->finishes = false;
        harness->credentialErrorOnFailure = testCase.storeError;

        launched.quit();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !log->alerts.isEmpty(); }, 2000));
        // One alert is logged as message, detail and button, in that order.
        const QStringList expected{LuneL(u"连接设置尚未保存，已取消退出"_s), testCase.shownDetail,
                                   LuneL(u"好"_s)};
        EXPECT_EQ(log->alerts, expected);
        EXPECT_FALSE(terminated());
        // A refusal has to undo the attempt: nothing pending any more, and observation still
        // running as before the quit.
        EXPECT_FALSE(launched.terminationPending());
        EXPECT_FALSE(launched.store()->observationLifecycle()->isTerminating());
        EXPECT_TRUE(launched.store()->observationLifecycle()->loopRunning());
    }
}

TEST_F(Shutdown, ASecondQuitDuringTheWaitStartsNoSecondWait)
{
    auto& launched = launch();
    harness->finishes = false;
    // Keeps the first attempt open long enough for the second quit to fall inside it.
    harness->finishDelay = std::chrono::milliseconds(200);

    launched.quit();
    launched.quit();
    EXPECT_TRUE(launched.terminationPending());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !log->alerts.isEmpty(); }, 2000));
    // Longer than the 200 ms delay, so a second wait begun by the second quit would have ended and
    // raised its own alert by now.
    settle(300);
    EXPECT_EQ(harness->finishTimeouts.size(), 1);
    // Three strings are one alert; two alerts would give six.
    EXPECT_EQ(log->alerts.size(), 3);

    // A later Quit is a new attempt.
    harness->finishes = true;
    launched.quit();
    ASSERT_TRUE(QTest::qWaitFor([this] { return terminated(); }, 2000));
    EXPECT_EQ(harness->finishTimeouts.size(), 2);
}

TEST_F(Shutdown, ASignalEndsTheApplicationEvenWhenTheStoreRefuses)
{
    auto& launched = launch();
    // The same refusal that cancels a quit above; here it neither stops the ending nor shows an
    // alert.
    harness->finishes = false;
    launched.terminateFromSignal();
    ASSERT_TRUE(QTest::qWaitFor([this] { return terminated(); }, 2000));
    EXPECT_TRUE(log->alerts.isEmpty());
}

TEST_F(Shutdown, QuitWithTheSettingsSheetOpenClosesItFirst)
{
    auto& launched = launch();
    // Both sides have to agree: the store asks for the sheet, and the settings record that it is
    // on screen.
    launched.store()->setShowSettings(true);
    settings.setSettingsSheetIsPresented(true);

    launched.quit();
    settle(50);
    EXPECT_FALSE(launched.store()->showSettings());
    EXPECT_TRUE(settings.quitAfterSettingsDismiss());
    EXPECT_FALSE(terminated());
    // The store is not even asked to finish while the sheet is still closing; the quit is only
    // remembered.
    EXPECT_EQ(harness->finishTimeouts.size(), 0);

    // The dismissal picks up the remembered quit.
    settings.settingsSheetDismissed();
    ASSERT_TRUE(QTest::qWaitFor([this] { return terminated(); }, 2000));
}

TEST_F(Shutdown, TheOrderedStopRunsOnceInItsOrder)
{
    auto& launched = launch();
    launched.applicationWillTerminate();
    // The second call must add nothing; if the stop ran again, the five entries below would appear
    // twice.
    launched.applicationWillTerminate();

    const QStringList expected{
        u"panel.cancelLayoutWork"_s, u"hover.stop"_s, u"features.stopForTermination"_s, u"shortcut.release"_s,
        u"features.closePopouts"_s,
    };
    EXPECT_EQ(log->calls, expected);
    EXPECT_TRUE(launched.store()->observationLifecycle()->isTerminating());

    // The subscriptions are gone: a settings change applies nothing any more.
    log->calls.clear();
    settings.update([](LuneUIConfiguration& value) { value.hoverEnabled = false; });
    settle(50);
    EXPECT_TRUE(log->calls.isEmpty());
}

TEST_F(Shutdown, WithoutTheLeaseNothingIsStopped)
{
    // The lock file needs its directory, which would otherwise not exist before a launch.
    ASSERT_TRUE(QDir().mkpath(dataDirectory));
    // Holds the lock for the whole test, so the delegate cannot get the lease and launching gives
    // exit status 1.
    const LockHolder holder(dataDirectory.toStdString() + "/" + AppDataLease::lockFileName);
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), 1);
    log->calls.clear();
    launched.applicationWillTerminate();
    EXPECT_TRUE(log->calls.isEmpty());
}

// logind mocked on a private bus that stands in for the system bus.
class SleepAndWake : public Shutdown
{
protected:
    void SetUp() override
    {
        const QString python = u"/usr/bin/python3"_s;
        FERROLUNE_REQUIRE_COMPONENT(QProcess::execute(python, {u"-c"_s, u"import dbusmock"_s}) == 0,
                                    "python3-dbusmock is not installed (scripts/setup installs it)");
        // The daemon prints its address on standard output, where it is read below. Without
        // forking it stays this process's child, so TearDown can kill it.
        bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        ASSERT_TRUE(bus.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        system = QDBusConnection::connectToBus(address, u"shell-sleep-test"_s);
        ASSERT_TRUE(system.isConnected());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the mock's process only. The test's own environment is untouched, and the
        // delegate gets the connection as an argument instead.
        environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, address);
        logind.setProcessEnvironment(environment);
        logind.start(python, {u"-m"_s, u"dbusmock"_s, u"--template"_s, u"logind"_s});
        // Starting the process is not enough: the service has to be on the bus before a delegate
        // is launched against it.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return system.interface()->isServiceRegistered(u"org.freedesktop.login1"_s).value(); },
            10000));
    }

    void TearDown() override
    {
        // The delegate goes while its connection is still open, then the connection, then the
        // mock, and the bus under them last.
        delegate.reset();
        QDBusConnection::disconnectFromBus(u"shell-sleep-test"_s);
        for (QProcess* process : {&logind, &bus}) {
            process->kill();
            process->waitForFinished();
        }
    }

    void prepareForSleep(bool sleeping)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                           u"org.freedesktop.DBus.Mock"_s, u"EmitSignal"_s);
        // The mock takes the interface, the signal name, the signature b for one boolean, and a
        // list of variants, which is why the flag is wrapped twice.
        call.setArguments({u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, u"b"_s,
                           QVariantList{QVariant::fromValue(QDBusVariant(sleeping))}});
        // Returns once the mock has answered. The delegate sees the signal only when the event
        // loop runs, so callers wait for its effect.
        system.call(call);
    }

    QProcess bus;
    QProcess logind;
    // A connection needs a name at construction; SetUp replaces this one with the private bus.
    QDBusConnection system{u"unset"_s};
};

TEST_F(SleepAndWake, SleepStopsHoverAndObservationAndWakeRestartsThemWithOneReconcile)
{
    // Calls makeDelegate directly, because launch cannot pass the private bus. The harness pointer
    // therefore stays null in this test.
    auto& launched = makeDelegate(QDBusConnection(QString()), system);
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    ObservationLifecycle* observation = launched.store()->observationLifecycle();
    // Lets the reconciles that follow a launch run out before the counter is reset.
    settle(400);
    log->calls.clear();
    log->reconciles = 0;

    prepareForSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.systemSleeping(); }, 5000));
    EXPECT_EQ(log->calls, QStringList{u"hover.stop"_s});
    EXPECT_TRUE(observation->observationSuspended());
    EXPECT_FALSE(observation->loopRunning());

    // The store's own changes reconcile later, debounced; wake's reconcile comes at once.
    settle(400);
    log->calls.clear();
    log->reconciles = 0;
    prepareForSleep(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !observation->observationSuspended(); }, 5000));
    // Kept short: a longer wait could let a debounced reconcile in and spoil the count of one.
    settle(20);
    EXPECT_FALSE(launched.systemSleeping());
    EXPECT_TRUE(log->calls.contains(u"hover.start"_s));
    EXPECT_TRUE(observation->loopRunning());
    EXPECT_EQ(log->reconciles, 1);
}

} // namespace
} // namespace ferrolune::test::shutdownTest
