/*
 * Launches the application delegate over recording surfaces and checks both ends of the
 * notification path: the snapshot function that yields events and the open handler that receives
 * clicks. Launching hands both functions to the recording coordinator, which keeps them in the
 * shared log, so a test has to launch before it can call either. The tests then set up settings,
 * selection or hook observations, trigger one entry point, let the event loop turn where the
 * effect is deferred, and read the outcome from the log or the store.
 */
#include "DelegateFixture.h"
#include "app/store/FerroluneStore.h"
#include "app/store/SessionSources.h"
#include "core/notifications/NotificationEventSnapshot.h"
#include "testsupport/store/FakeOfficialHookController.h"
#include "testsupport/store/SessionBuilders.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace ferrolune::test::notificationRoutingTest {
namespace {

using namespace Qt::StringLiterals;

using NotificationRouting = DelegateFixture;

// A click is handled on its own turn of the event loop.
void click(ShellLog& log, std::optional<LuneNotificationTarget> target)
{
    log.onOpen(std::move(target));
    // Without this turn the expectations after a click would read the state from before it.
    QCoreApplication::processEvents();
}

TEST_F(NotificationRouting, DemoDataGivesNoEventsAndClicksOnlyPresentTheWorkbench)
{
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    // Both stay empty until the coordinator's start is called, so this also proves that launching
    // started it.
    ASSERT_TRUE(log->snapshot && log->onOpen);
    EXPECT_TRUE(log->snapshot().isEmpty());

    const QString demoID = launched.store()->sessionSources()->sessions().constFirst().id;
    // The second target names a session that is in the list, so a missing ID cannot be what keeps
    // the selection empty.
    for (const auto& target :
         {std::optional<LuneNotificationTarget>(),
          std::optional(LuneNotificationTarget{LuneNotificationKind::completed, demoID})}) {
        // Each round starts with a route set and nothing selected, so the empty route checked
        // below can only come from the click.
        settings.setFeatureRoute(LuneFeature::kanban);
        launched.store()->sessionSources()->setSelectedSessionID(std::nullopt);
        log->calls.clear();
        click(*log, target);
        EXPECT_FALSE(settings.featureRoute());
        // On an empty log the index is -1 and value gives an empty string, so the expectation
        // fails instead of reading out of bounds.
        EXPECT_EQ(log->calls.value(log->calls.size() - 1), u"workbench.present"_s);
        EXPECT_FALSE(launched.store()->sessionSources()->selectedSessionID());
    }
}

TEST_F(NotificationRouting, AClickSelectsAListedSessionAndAVanishedOneOnlyPresents)
{
    writeClaudeSession();

    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    SessionSources* sources = launched.store()->sessionSources();
    // The session folder is read once the user connects Claude Code.
    launched.store()->localAgentConnections()->connectLocalAgent(AgentProvider::claude);
    // The folder is read in the background, so the list fills only while the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([sources] { return !sources->sessions().isEmpty(); }, 10000));
    const QString listed = sources->sessions().constFirst().id;

    sources->setSelectedSessionID(std::nullopt);
    log->calls.clear();
    // The vanished ID goes first, while nothing is selected; any selection found afterwards would
    // have come from this click.
    click(*log, LuneNotificationTarget{LuneNotificationKind::needsAttention, u"gone"_s});
    EXPECT_FALSE(sources->selectedSessionID());
    EXPECT_EQ(log->calls.value(log->calls.size() - 1), u"workbench.present"_s);

    click(*log, LuneNotificationTarget{LuneNotificationKind::completed, listed});
    EXPECT_EQ(sources->selectedSessionID(), listed);
}

TEST_F(NotificationRouting, AnUpdateRelaunchWaitsForTheSettingsSheet)
{
    auto& launched = makeDelegate();
    int relaunches = 0;
    // False means that nothing was put off. The count of 0 further down, and of 1 at the end,
    // shows that the callbacks of the two refused calls are neither run nor kept.
    EXPECT_FALSE(launched.prepareForRelaunch([&] { ++relaunches; })) << "no store yet";
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    EXPECT_FALSE(launched.prepareForRelaunch([&] { ++relaunches; })) << "no sheet open";

    launched.store()->setShowSettings(true);
    EXPECT_TRUE(launched.prepareForRelaunch([&] { ++relaunches; }));
    EXPECT_FALSE(launched.store()->showSettings());
    EXPECT_EQ(relaunches, 0);
    // The dismissal, not the closing request above, releases the held callback.
    settings.settingsSheetDismissed();
    QCoreApplication::processEvents();
    EXPECT_EQ(relaunches, 1);
}

// The controller's current observations have moved on; the completed turn is only among the
// observations it keeps for notifications.
TEST_F(NotificationRouting, ACompletedHookTurnNoLongerCurrentIsStillNotified)
{
    FakeOfficialHookController* hooks = nullptr;
    adjustStoreServices = [&hooks](StoreServices& services) {
        auto held = std::make_unique<FakeOfficialHookController>();
        // The store takes ownership; this pointer stays usable only while the launched store
        // lives.
        hooks = held.get();
        services.officialHookController = std::move(held);
    };
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    ASSERT_TRUE(hooks && log->snapshot);

    AgentHookSessionObservation completed;
    completed.id = "claude:s1";
    completed.phase = SessionPhase::turnEnded;
    completed.lastEventKind = AgentHookEventKind::turnEnded;
    // Within its window at the snapshot's instant, as a kept completion is.
    completed.receivedAt = currentInstant() - 1;
    // The window is 600 seconds and began one second ago, so about 599 remain when the snapshot is
    // taken.
    completed.expiresAt = completed.receivedAt + 600;
    completed.supportsReliableNotification = true;
    completed.occurrenceID = "turn-1";
    // Same session ID, but a later turn that is still running. A snapshot built from the current
    // observations alone would find no completed turn-1.
    AgentHookSessionObservation current = completed;
    current.phase = SessionPhase::running;
    current.lastEventKind = AgentHookEventKind::running;
    current.occurrenceID = "turn-2";
    hooks->seen = {current};
    hooks->notifiable = {completed};
    // The session ID is the observation's ID, claude:s1, behind the prefix official-hook:, which
    // ties the two together. Publishing a session also ends the demo data, under which the
    // snapshot stays empty.
    hooks->publish({makeSession(u"official-hook:claude:s1"_s, 800000000, AgentProvider::claude)});
    ASSERT_FALSE(launched.store()->sessionSources()->showingDemoData());

    const QList<LuneNotificationEvent> events = log->snapshot();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().kind, LuneNotificationKind::completed);
    EXPECT_EQ(events.first().sourceID, u"official-hook:claude:s1"_s);
    EXPECT_EQ(events.first().occurrenceID, u"turn-1"_s);
}

} // namespace
} // namespace ferrolune::test::notificationRoutingTest
