#include "app/store/FerroluneStore.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSet>
#include <gtest/gtest.h>

namespace ferrolune::test {
namespace {

using namespace Qt::StringLiterals;

// Hands out the tasks a test sets and records what the store passed in; a task whose id is in
// `stale` no longer reads as running.
class RecordingTaskBuilder final : public LiveTaskDetailBuilderInterface
{
public:
    QList<LiveTaskDetail> make(const QList<AgentSession>& sessions,
                               const QHash<QString, CodexActivitySnapshot>& activities, Instant,
                               const QHash<QString, CodexModelConfiguration>& configurations,
                               const QHash<QString, WorkBuddyActivitySnapshot>&,
                               const QList<AgentHookSessionObservation>&,
                               const std::optional<OpenCodeActivityEvidence>&,
                               const std::optional<DeepSeekHarnessActivityEvidence>&) const override
    {
        ++calls;
        lastSessions = sessions;
        lastActivityCount = activities.size() + configurations.size();
        return tasks;
    }
    SessionPhase phase(const LiveTaskDetail& task, Instant) const override
    {
        return stale.contains(task.id) ? SessionPhase::unknown : task.phase;
    }

    QList<LiveTaskDetail> tasks;
    QSet<QString> stale;
    mutable int calls = 0;
    mutable QList<AgentSession> lastSessions;
    mutable qsizetype lastActivityCount = -1;
};

class RecordingOverviewBuilder final : public AgentPanelOverviewBuilderInterface
{
public:
    QList<AgentPanelOverview> make(const QList<AgentPanelInput>& inputs, const QList<UsageSnapshot>&,
                                   const QList<LiveTaskDetail>& tasks, Instant) const override
    {
        ++calls;
        lastInputs = inputs;
        lastTaskCount = tasks.size();
        return {};
    }

    mutable int calls = 0;
    mutable QList<AgentPanelInput> lastInputs;
    mutable qsizetype lastTaskCount = -1;
};

// The harness's state as a test sets it.
class ScriptedHarness final : public DeepSeekHarnessServiceControllerInterface
{
public:
    void configure(bool) override {}
    void disconnect(bool) override {}
    QCoro::Task<bool> finishCredentialChanges(double) override { co_return true; }
    std::optional<QString> credentialError() const override { return std::nullopt; }
    bool enabled() const override { return isEnabled; }
    bool statusReadLimited() const override { return limited; }
    std::optional<QString> error() const override { return failure; }
    std::optional<QString> balanceError() const override { return balanceFailure; }
    bool balanceRefreshing() const override { return false; }
    std::optional<AccountBalanceSnapshot> balance() const override { return std::nullopt; }
    std::optional<DeepSeekHarnessActivityEvidence> activityEvidence() const override { return evidence; }

    bool isEnabled = true;
    bool limited = false;
    std::optional<QString> failure;
    std::optional<QString> balanceFailure;
    std::optional<DeepSeekHarnessActivityEvidence> evidence;
};

LiveTaskDetail task(const QString& id, const AgentProvider& provider,
                    SessionPhase phase = SessionPhase::running)
{
    LiveTaskDetail made;
    made.id = id;
    made.provider = provider;
    made.phase = phase;
    return made;
}

class PanelFeedTest : public ::testing::Test
{
protected:
    PanelFeedTest()
    {
        auto tasks = std::make_unique<RecordingTaskBuilder>();
        auto overview = std::make_unique<RecordingOverviewBuilder>();
        auto scripted = std::make_unique<ScriptedHarness>();
        taskBuilder = tasks.get();
        overviewBuilder = overview.get();
        harness = scripted.get();
        fakes.services().liveTaskDetailBuilder = std::move(tasks);
        fakes.services().agentPanelOverviewBuilder = std::move(overview);
        fakes.services().deepSeekHarnessServiceController = std::move(scripted);
        AgentSession demo = makeSession(u"imported-demo"_s, 10, AgentProvider::claude);
        demo.isDemo = true;
        fakes.importedLoad->archive = ImportedSessionArchive{};
        fakes.importedLoad->archive->showingDemoData = false;
        fakes.importedLoad->archive->sessions = {demo, makeSession(u"imported"_s, 10, AgentProvider::codex)};
        fakes.build();
        fakes.store().sessionSources()->setShowingDemoData(false);
    }

    PanelFeed& feed() { return *fakes.store().panelFeed(); }

    // The input the overview was built from for `agent`, after one redraw at `now`.
    std::optional<AgentPanelInput> inputAfterRedraw(const AgentProvider& agent, Instant now)
    {
        feed().panelOverview(feed().liveTaskDetails(now), now);
        for (const AgentPanelInput& input : overviewBuilder->lastInputs) {
            if (input.connection.provider == agent)
                return input;
        }
        return std::nullopt;
    }

    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    RecordingTaskBuilder* taskBuilder = nullptr;
    RecordingOverviewBuilder* overviewBuilder = nullptr;
    ScriptedHarness* harness = nullptr;
};

TEST_F(PanelFeedTest, OnlyAgentsWithARunningTaskGetAnInput)
{
    const Instant now = 1000;
    feed().panelOverview({}, now);
    EXPECT_EQ(overviewBuilder->calls, 1);
    EXPECT_TRUE(overviewBuilder->lastInputs.isEmpty());

    taskBuilder->tasks = {task(u"c1"_s, AgentProvider::codex), task(u"c2"_s, AgentProvider::codex),
                          task(u"k"_s, AgentProvider::claude, SessionPhase::turnEnded),
                          task(u"q"_s, AgentProvider::qwenCode)};
    taskBuilder->stale = {u"q"_s};
    feed().panelOverview(feed().liveTaskDetails(now), now);
    ASSERT_EQ(overviewBuilder->lastInputs.size(), 1);
    EXPECT_EQ(overviewBuilder->lastInputs.first().connection.provider, AgentProvider::codex);
    EXPECT_EQ(overviewBuilder->lastTaskCount, 4) << "the overview sees every task, not only running ones";
}

TEST_F(PanelFeedTest, DemoModeEmptiesBothViews)
{
    taskBuilder->tasks = {task(u"c1"_s, AgentProvider::codex)};
    fakes.store().sessionSources()->setShowingDemoData(true);
    EXPECT_TRUE(feed().liveTaskDetails(1000).isEmpty());
    EXPECT_TRUE(feed().panelOverview(taskBuilder->tasks, 1000).isEmpty());
    EXPECT_EQ(taskBuilder->calls, 0);
    EXPECT_EQ(overviewBuilder->calls, 0);
}

TEST_F(PanelFeedTest, DisconnectedCodexLendsNoActivity)
{
    fakes.store().codexConnection()->setCodexIsConnected(false);
    feed().liveTaskDetails(1000);
    EXPECT_EQ(taskBuilder->lastActivityCount, 0);
    EXPECT_FALSE(feed().codexResources(1000));
}

TEST(PanelFeedResources, SampleIsBelievedFromOneSecondEarlyToTwelveLate)
{
    AgentResourceSnapshot sample;
    sample.observedAt = 100;
    const struct
    {
        Instant date;
        bool shown;
    } cases[] = {{99, true}, {98.5, false}, {112, true}, {112.5, false}, {100, true}};
    for (const auto& each : cases)
        EXPECT_EQ(PanelFeed::resourcesAt(sample, each.date).has_value(), each.shown) << each.date;
    EXPECT_FALSE(PanelFeed::resourcesAt(std::nullopt, 100));
}

// Evidence counts for 40 s from when it was read and never before.
TEST_F(PanelFeedTest, HarnessIssueAndIdleFollowTheEvidence)
{
    const Instant now = 1000;
    taskBuilder->tasks = {task(u"d"_s, AgentProvider::deepSeekHarness)};
    const struct
    {
        bool limited;
        std::optional<QString> failure;
        std::optional<Instant> observedAt;
        bool issue;
        bool idle;
    } cases[] = {
        {true, u"busy"_s, now - 10, false, true}, {true, u"busy"_s, now - 45, true, false},
        {true, u"busy"_s, now + 5, true, false},  {true, u"busy"_s, std::nullopt, true, false},
        {false, u"busy"_s, now - 10, true, true}, {false, std::nullopt, now - 45, false, false},
    };
    for (const auto& each : cases) {
        harness->limited = each.limited;
        harness->failure = each.failure;
        harness->evidence.reset();
        if (each.observedAt)
            harness->evidence = DeepSeekHarnessActivityEvidence{*each.observedAt, {}, {}};
        const std::optional<AgentPanelInput> input = inputAfterRedraw(AgentProvider::deepSeekHarness, now);
        ASSERT_TRUE(input);
        EXPECT_TRUE(input->runtimeEnabled);
        EXPECT_TRUE(input->quotaEnabled);
        EXPECT_EQ(input->runtimeIssue, each.issue) << each.observedAt.value_or(-1);
        EXPECT_EQ(input->runtimeIdle, each.idle) << each.observedAt.value_or(-1);
    }
}

TEST_F(PanelFeedTest, DisabledHarnessStillReportsItsBalanceState)
{
    harness->isEnabled = false;
    harness->failure = u"down"_s;
    harness->balanceFailure = u"no balance"_s;
    taskBuilder->tasks = {task(u"d"_s, AgentProvider::deepSeekHarness)};
    const std::optional<AgentPanelInput> input = inputAfterRedraw(AgentProvider::deepSeekHarness, 1000);
    ASSERT_TRUE(input);
    EXPECT_FALSE(input->runtimeEnabled);
    EXPECT_FALSE(input->quotaEnabled);
    EXPECT_FALSE(input->runtimeIssue);
    EXPECT_EQ(input->quotaIssue, u"no balance"_s);
    EXPECT_TRUE(input->quotaSupported);
}

TEST_F(PanelFeedTest, ImportedDemoSessionsDoNotMarkTheirAgent)
{
    taskBuilder->tasks = {task(u"c"_s, AgentProvider::codex), task(u"k"_s, AgentProvider::claude)};
    const std::optional<AgentPanelInput> codex = inputAfterRedraw(AgentProvider::codex, 1000);
    const std::optional<AgentPanelInput> claude = inputAfterRedraw(AgentProvider::claude, 1000);
    ASSERT_TRUE(codex && claude);
    EXPECT_TRUE(codex->imported);
    EXPECT_FALSE(claude->imported);
}

} // namespace
} // namespace ferrolune::test
