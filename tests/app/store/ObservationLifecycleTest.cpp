/*
 * Checks how observation is configured, paused and shut down, by driving the lifecycle object and
 * reading what the fake controllers recorded. Configuration sets the session and usage flags and
 * the period of a refresh loop, which runs on a fake clock that the tests advance by hand. Sleep
 * switches the controllers off without forgetting that configuration, and wake applies it again.
 * Termination is final once the harness has finished, whereas a refusal leaves the loop running.
 * Tests that count refreshes or compare the Codex generation wait for the cache load first, so
 * that start-up work does not disturb their baseline.
 */
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QCoroTask>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ferrolune::observationLifecycleTest {
namespace {

using namespace Qt::StringLiterals;
using test::TemporaryDirectory;

class ObservationLifecycleTest : public ::testing::Test
{
protected:
    // Builds the store on the first call, so a test sets the starting state of its fakes before
    // calling this.
    ObservationLifecycle& lifecycle() { return *fakes.build().observationLifecycle(); }

    // Declared before fakes, which needs its path and must be destroyed first.
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
};

TEST_F(ObservationLifecycleTest, ThePeriodIsClampedAndNotFiniteMeansSixty)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The range is 5 to 3600, so 1 becomes 5 and 100000 becomes 3600. Infinity gives 60, not the
    // upper limit, and NaN would pass through a plain clamp unchanged, so values that are not
    // finite need their own check.
    const QList<std::pair<double, double>> cases{
        {1, 5},   {0, 5},      {-3, 5}, {100000, 3600}, {infinity, 60}, {-infinity, 60}, {std::nan(""), 60},
        {42, 42}, {3600, 3600}};
    for (const auto& [given, period] : cases) {
        lifecycle().configureObservation(true, true, given);
        EXPECT_EQ(lifecycle().observationRefreshInterval(), period) << given;
    }
}

TEST_F(ObservationLifecycleTest, TheFirstPassRunsOnePeriodLater)
{
    ObservationLifecycle& observation = lifecycle();
    ASSERT_TRUE(fakes.waitForCacheLoad());
    // Start-up may already have refreshed, so the passes are counted from here.
    const int refreshesAtStart = fakes.accountUsage->refreshAllCalls;
    observation.configureObservation(true, true, 30);

    // At 29.9 of 30 seconds nothing has run; the next 0.1 completes the period and gives exactly
    // one pass. Configuring therefore does not refresh by itself.
    fakes.clock->advance(29.9);
    EXPECT_EQ(fakes.accountUsage->refreshAllCalls, refreshesAtStart);
    EXPECT_TRUE(fakes.directory->refreshed.isEmpty());

    fakes.clock->advance(0.1);
    EXPECT_EQ(fakes.accountUsage->refreshAllCalls, refreshesAtStart + 1);
    // One pass asks for nine directory agents in a fixed order, Claude first and the harness last.
    // Adding an agent changes this number.
    ASSERT_EQ(fakes.directory->refreshed.size(), 9);
    EXPECT_EQ(fakes.directory->refreshed.first(), std::make_pair(AgentProvider::claude, false));
    EXPECT_EQ(fakes.directory->refreshed.last(), std::make_pair(AgentProvider::deepSeekHarness, false));

    fakes.clock->advance(30);
    EXPECT_EQ(fakes.accountUsage->refreshAllCalls, refreshesAtStart + 2);
}

TEST_F(ObservationLifecycleTest, ReconfiguringRestartsTheLoopWithoutAbandoningReads)
{
    ObservationLifecycle& observation = lifecycle();
    ASSERT_TRUE(fakes.waitForCacheLoad());
    CodexConnection& codex = *fakes.store().codexConnection();
    observation.configureObservation(true, true, 30);
    // Read after the first configuration, so only changes caused by the later calls show up.
    const auto generation = codex.generation();
    const int refreshes = fakes.accountUsage->refreshAllCalls;

    fakes.clock->advance(20);
    // Restarts the period at 20 seconds. The old loop would have run at 30, but at 40 only 20
    // seconds have passed since the restart, so there is still no pass. The next 10 seconds
    // complete the new period.
    observation.configureObservation(true, true, 30);
    EXPECT_EQ(codex.generation(), generation);
    fakes.clock->advance(20);
    EXPECT_EQ(fakes.accountUsage->refreshAllCalls, refreshes);
    fakes.clock->advance(10);
    EXPECT_EQ(fakes.accountUsage->refreshAllCalls, refreshes + 1);

    // Changed flags abandon the Codex read once the cache has loaded.
    observation.configureObservation(false, true, 30);
    // The period is unchanged here; the session flag alone raises the generation, which marks the
    // running read as abandoned.
    EXPECT_EQ(codex.generation(), generation + 1);
}

TEST_F(ObservationLifecycleTest, ControllersFollowTheFlags)
{
    fakes.directory->currentStates[AgentProvider::deepSeekHarness].enabled = true;
    fakes.settings.configuration.localTokenHistory = true;
    ObservationLifecycle& observation = lifecycle();

    observation.configureObservation(true, false, 60);

    // Account usage follows the usage flag, while the directory, the open code controller and the
    // harness follow the session flag. With true and false given, a controller wired to the wrong
    // flag fails here.
    EXPECT_EQ(fakes.accountUsage->configured.last(), false);
    EXPECT_EQ(fakes.directory->configured.last(), true);
    EXPECT_EQ(fakes.officialHooks->configured.last(),
              (FakeOfficialHookController::Configuration{true, false, true}));
    EXPECT_EQ(fakes.openCode->configured.last(), true);
    EXPECT_EQ(fakes.harness->configured.last(), true);
    // Codex is not connected, so the token history stays off whatever the setting.
    EXPECT_EQ(fakes.tokenHistory->configured.last(), false);
    // Turning usage off also empties the list that is shown, so no old quota stays visible.
    EXPECT_TRUE(fakes.store().sessionSources()->usage().isEmpty());

    observation.configureObservation(false, false, 60);
    // With both flags off there is nothing to refresh, so the loop stops altogether.
    EXPECT_FALSE(observation.loopRunning());
    EXPECT_EQ(fakes.harness->configured.last(), false);
}

TEST_F(ObservationLifecycleTest, SleepAndWakeRestoreTheConfiguration)
{
    ObservationLifecycle& observation = lifecycle();
    ASSERT_TRUE(fakes.waitForCacheLoad());
    // Different flags and an unusual period make it visible on waking whether the values were kept
    // or replaced by defaults.
    observation.configureObservation(true, false, 45);

    observation.handleSystemSleep();
    EXPECT_TRUE(observation.observationSuspended());
    EXPECT_FALSE(observation.loopRunning());
    EXPECT_EQ(fakes.directory->configured.last(), false);
    EXPECT_EQ(fakes.officialHooks->configured.last(),
              (FakeOfficialHookController::Configuration{false, false, false}));
    EXPECT_EQ(fakes.accountUsage->configured.last(), false);
    const auto generation = fakes.store().codexConnection()->generation();

    // A second sleep must change nothing: the controllers are not configured again and the
    // generation stays the same.
    const qsizetype configurations = fakes.directory->configured.size();
    observation.handleSystemSleep();
    EXPECT_EQ(fakes.directory->configured.size(), configurations);
    EXPECT_EQ(fakes.store().codexConnection()->generation(), generation);

    observation.handleSystemWake();
    EXPECT_FALSE(observation.observationSuspended());
    EXPECT_TRUE(observation.loopRunning());
    // Sleep told the controllers false, but the flags themselves survived. Usage stays off after
    // waking because it was off before.
    EXPECT_TRUE(observation.observationSessionsEnabled());
    EXPECT_FALSE(observation.observationUsageEnabled());
    EXPECT_EQ(observation.observationRefreshInterval(), 45);
    EXPECT_EQ(fakes.directory->configured.last(), true);
    EXPECT_EQ(fakes.officialHooks->configured.last(),
              (FakeOfficialHookController::Configuration{true, false, true}));
}

TEST_F(ObservationLifecycleTest, SleepOrClosedHistoryAccessAbandonsAHistoryRead)
{
    ObservationLifecycle& observation = lifecycle();
    ASSERT_TRUE(fakes.waitForCacheLoad());
    CodexConnection& codex = *fakes.store().codexConnection();
    CodexHistory& history = *fakes.store().codexHistory();
    const auto generation = codex.generation();

    // Without a read in progress, closing history access abandons nothing.
    observation.configureHistoryAccess(false);
    EXPECT_EQ(codex.generation(), generation);
    EXPECT_FALSE(observation.historyAccessEnabled());

    // Stands in for a read in progress. Access is already closed at this point, so the call shows
    // that a pending read is abandoned even when the setting itself does not change.
    history.setCodexHistoryLoadingSessionID(u"codex-live:a"_s);
    observation.configureHistoryAccess(false);
    EXPECT_EQ(codex.generation(), generation + 1);
    EXPECT_FALSE(history.codexHistoryLoadingSessionID());

    observation.configureHistoryAccess(true);
    history.setCodexHistoryLoadingSessionID(u"codex-live:b"_s);
    observation.handleSystemSleep();
    // One step for the closed access and one for sleep make two. Waking afterwards does not bring
    // the abandoned read back.
    EXPECT_EQ(codex.generation(), generation + 2);
    EXPECT_FALSE(history.codexHistoryLoadingSessionID());
    observation.handleSystemWake();
    EXPECT_FALSE(history.codexHistoryLoadingSessionID());
}

TEST_F(ObservationLifecycleTest, WakeWithoutSleepDoesNothing)
{
    ObservationLifecycle& observation = lifecycle();
    observation.handleSystemWake();
    // Nothing was configured before, so an empty list shows that wake applies a configuration only
    // after a real sleep.
    EXPECT_TRUE(fakes.directory->configured.isEmpty());
    EXPECT_FALSE(observation.loopRunning());
}

TEST_F(ObservationLifecycleTest, QuitWhenTheHarnessFinishesStopsEverythingOnce)
{
    ObservationLifecycle& observation = lifecycle();
    observation.configureObservation(true, true, 60);

    // waitFor turns an event loop until the task is done, so the result is final when the checks
    // run.
    EXPECT_TRUE(QCoro::waitFor(observation.prepareForTerminationAfterSaving(5)));
    EXPECT_TRUE(observation.isTerminating());
    EXPECT_FALSE(observation.loopRunning());
    EXPECT_FALSE(observation.terminationError());
    EXPECT_EQ(fakes.harness->finishTimeouts, QList<double>{5});

    EXPECT_TRUE(QCoro::waitFor(observation.prepareForTerminationAfterSaving(5)));
    // The second request succeeds at once without asking the harness again, so quitting twice is
    // harmless.
    EXPECT_EQ(fakes.harness->finishTimeouts.size(), 1);
    const qsizetype configurations = fakes.directory->configured.size();
    // After termination, neither configuring nor waking may start the controllers again; the
    // unchanged count proves both.
    observation.configureObservation(true, true, 60);
    observation.handleSystemWake();
    EXPECT_EQ(fakes.directory->configured.size(), configurations);
}

TEST_F(ObservationLifecycleTest, QuitRefusedByTheHarnessKeepsRunningWithItsText)
{
    fakes.harness->finishes = false;
    // The fake reports this text when it refuses, and the lifecycle must pass it on as the reason
    // for not quitting.
    fakes.harness->credentialErrorOnFailure = u"连接设置仍在保存，请稍后再退出。"_s;
    ObservationLifecycle& observation = lifecycle();
    observation.configureObservation(true, true, 60);

    EXPECT_FALSE(QCoro::waitFor(observation.prepareForTerminationAfterSaving(5)));
    EXPECT_EQ(observation.terminationError(), u"连接设置仍在保存，请稍后再退出。"_s);
    EXPECT_FALSE(observation.isTerminating());
    // A refused quit leaves observation as it was, so the user can go on working and try again.
    EXPECT_TRUE(observation.loopRunning());

    fakes.harness->finishes = true;
    EXPECT_TRUE(QCoro::waitFor(observation.prepareForTerminationAfterSaving(5)));
    // The successful retry clears the earlier text, so no old refusal is left showing.
    EXPECT_FALSE(observation.terminationError());
}

} // namespace
} // namespace ferrolune::observationLifecycleTest
