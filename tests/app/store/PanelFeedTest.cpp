/*
 * Checks what the panel feed hands to the agent overview: which agents get an input, how the
 * harness's state becomes issue and idle flags, and how long a resource sample stays shown. The
 * fixture places a scripted harness and an imported archive among the fakes, builds the store over
 * them and leaves demo mode. Its tests then change harness fields or store sources and ask the
 * feed again. The feed takes the time as an argument, so age limits are tested by placing
 * observations around one fixed instant.
 */
#include "app/store/FerroluneStore.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSet>
#include <gtest/gtest.h>

namespace ferrolune::test::panelFeedTest {
namespace {

using namespace Qt::StringLiterals;

// The instant every redraw of these tests happens at.
constexpr Instant taskTime = 1000;

// The harness's state as a test sets it.
class ScriptedHarness final : public DeepSeekHarnessServiceControllerInterface
{
public:
    void configure(bool) override {}
    void disconnect(bool) override {}
    QCoro::Task<bool> finishCredentialChanges(double) override { co_return true; }
    std::optional<QString> credentialError() const override { return std::nullopt; }
    void readBalance() override {}
    bool enabled() const override { return isEnabled; }
    // Tied to the same flag as enabled(), so no test here can see a harness that is enabled but
    // disconnected.
    bool connected() const override { return isEnabled; }
    bool statusReadLimited() const override { return limited; }
    std::optional<QString> error() const override { return failure; }
    std::optional<QString> balanceError() const override { return balanceFailure; }
    bool balanceRefreshing() const override { return false; }
    std::optional<AccountBalanceSnapshot> balance() const override { return std::nullopt; }
    std::optional<DeepSeekHarnessActivityEvidence> activityEvidence() const override { return evidence; }
    bool connectLaunchURL(const QString&) override { return false; }
    void restoreSavedConnection(bool) override {}
    void rememberConnection(bool) override {}
    bool needsNewURL() const override { return false; }
    bool credentialSaved() const override { return false; }
    bool credentialBusy() const override { return false; }
    bool restoreFailed() const override { return false; }
    bool forgetNeedsRetry() const override { return false; }

    // The getters above read these fields on every call, so a test may change them after the store
    // has been built.
    bool isEnabled = true;
    bool limited = false;
    std::optional<QString> failure;
    std::optional<QString> balanceFailure;
    std::optional<DeepSeekHarnessActivityEvidence> evidence;
};

// A task as the merge decided it, at `phase`: the feed reads only that.
LiveTaskDetail task(const QString& id, const AgentProvider& provider,
                    SessionPhase phase = SessionPhase::running)
{
    // Fields not set here keep their defaults; a test that needs another one, such as `model`, has
    // to get its rows elsewhere.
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
        // The raw pointer is taken before the move, since `scripted` is null afterwards. Ownership
        // goes to the services; `harness` only borrows the object.
        auto scripted = std::make_unique<ScriptedHarness>();
        harness = scripted.get();
        fakes.services().deepSeekHarnessServiceController = std::move(scripted);
        // The two imported sessions differ in id, provider and the demo flag: Claude has only a
        // demo one, Codex only a real one. ImportedDemoSessionsDoNotMarkTheirAgent depends on that
        // split.
        AgentSession demo = makeSession(u"imported-demo"_s, 10, AgentProvider::claude);
        demo.isDemo = true;
        fakes.importedLoad->archive = ImportedSessionArchive{};
        fakes.importedLoad->archive->showingDemoData = false;
        fakes.importedLoad->archive->sessions = {demo, makeSession(u"imported"_s, 10, AgentProvider::codex)};
        fakes.build();
        // In demo mode the feed returns nothing, so without this the other fixture tests would
        // find no inputs.
        fakes.store().sessionSources()->setShowingDemoData(false);
    }

    PanelFeed& feed() { return *fakes.store().panelFeed(); }

    // The input the overview is made from for `agent`, when `tasks` are shown at taskTime.
    std::optional<AgentPanelInput> inputFor(const AgentProvider& agent, const QList<LiveTaskDetail>& tasks)
    {
        // An agent the feed leaves out gives nullopt, which is why callers assert on the result
        // before reading it.
        for (const AgentPanelInput& input : feed().panelInputs(tasks, taskTime)) {
            if (input.connection.provider == agent)
                return input;
        }
        return std::nullopt;
    }

    // Declared before `fakes`, which takes its path. Members are destroyed in reverse order, so
    // the directory object outlives the store.
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    ScriptedHarness* harness = nullptr;
};

TEST_F(PanelFeedTest, OnlyAgentsWithARunningTaskGetAnInput)
{
    const Instant now = taskTime;
    EXPECT_TRUE(feed().panelInputs({}, now).isEmpty());

    // Two running Codex tasks must collapse into one input, while a turn that ended and an unknown
    // phase give none.
    const QList<LiveTaskDetail> tasks = {task(u"c1"_s, AgentProvider::codex),
                                         task(u"c2"_s, AgentProvider::codex),
                                         task(u"k"_s, AgentProvider::claude, SessionPhase::turnEnded),
                                         task(u"q"_s, AgentProvider::qwenCode, SessionPhase::unknown)};
    const QList<AgentPanelInput> inputs = feed().panelInputs(tasks, now);
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.first().connection.provider, AgentProvider::codex);
    // The expected overview is built by hand from the one input, the store's usage and all four
    // tasks, which pins the arguments the feed passes on.
    EXPECT_EQ(feed().panelOverview(tasks, now),
              AgentPanelOverview::make(inputs, fakes.store().sessionSources()->usage(), tasks, now))
        << "the overview sees every task, not only running ones";
}

TEST_F(PanelFeedTest, DemoModeEmptiesBothViews)
{
    // A running Codex task is enough for an input in the test above, so the empty results below
    // come from demo mode alone.
    const QList<LiveTaskDetail> tasks = {task(u"c1"_s, AgentProvider::codex)};
    fakes.store().sessionSources()->setShowingDemoData(true);
    EXPECT_TRUE(fakes.store().sessionSources()->liveTasks().isEmpty());
    EXPECT_TRUE(feed().panelInputs(tasks, taskTime).isEmpty());
    EXPECT_TRUE(feed().panelOverview(tasks, taskTime).isEmpty());
}

// The model read from the Codex configuration reaches a Codex row only while Codex is connected.
TEST_F(PanelFeedTest, DisconnectedCodexLendsNoActivity)
{
    const QString id = u"codex-live:00000000-0000-4000-8000-000000000001"_s;
    fakes.store().sessionSources()->setSessions({makeSession(id, taskTime - 5, AgentProvider::codex)});
    const std::optional<CodexModelConfiguration> configuration =
        CodexModelConfiguration::make(u"gpt-test"_s, taskTime - 2);
    ASSERT_TRUE(configuration);
    // The configuration is keyed by session id, so it must use the same `id` as the session set
    // above.
    fakes.store().codexLiveActivity()->setCodexModelConfigurations({{id, *configuration}});
    // Asks for the live tasks afresh on each call, so it sees a connection change. A missing row
    // and a row without a model both give nullopt.
    const auto modelOf = [&]() -> std::optional<QString> {
        for (const LiveTaskDetail& shown : fakes.store().sessionSources()->liveTasks())
            if (shown.id == id)
                return shown.model;
        return std::nullopt;
    };

    fakes.store().codexConnection()->setCodexIsConnected(true);
    EXPECT_EQ(modelOf(), u"gpt-test"_s);
    // Only the connection flag is flipped; the test does not take the configuration back itself.
    fakes.store().codexConnection()->setCodexIsConnected(false);
    EXPECT_EQ(modelOf(), std::nullopt);
    EXPECT_FALSE(feed().codexResources(taskTime));
}

// Both ends are inclusive: a sample from 100 is shown at 99 and at 112, but not at 98.5 or 112.5.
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
    const Instant now = taskTime;
    const QList<LiveTaskDetail> tasks = {task(u"d"_s, AgentProvider::deepSeekHarness)};
    // With a limited read, a failure is no issue while the evidence is fresh: 990 is 10 s old. At
    // 955 it is 45 s old, past the 40 s, so the issue appears and idle drops; 1005 lies ahead of
    // now and counts as no evidence. In the fifth row the read is not limited, so the failure is
    // an issue even though fresh evidence still makes the harness idle.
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
        // The harness is shared by all rows, so a row without a time would otherwise inherit the
        // evidence of the row before.
        harness->evidence.reset();
        if (each.observedAt)
            harness->evidence = DeepSeekHarnessActivityEvidence{*each.observedAt, {}, {}};
        const std::optional<AgentPanelInput> input = inputFor(AgentProvider::deepSeekHarness, tasks);
        ASSERT_TRUE(input);
        EXPECT_TRUE(input->runtimeEnabled);
        EXPECT_TRUE(input->quotaEnabled);
        // A -1 in the failure message marks the row that has no evidence.
        EXPECT_EQ(input->runtimeIssue, each.issue) << each.observedAt.value_or(-1);
        EXPECT_EQ(input->runtimeIdle, each.idle) << each.observedAt.value_or(-1);
    }
}

TEST_F(PanelFeedTest, DisabledHarnessStillReportsItsBalanceState)
{
    harness->isEnabled = false;
    harness->failure = u"down"_s;
    harness->balanceFailure = u"no balance"_s;
    const std::optional<AgentPanelInput> input =
        inputFor(AgentProvider::deepSeekHarness, {task(u"d"_s, AgentProvider::deepSeekHarness)});
    ASSERT_TRUE(input);
    EXPECT_FALSE(input->runtimeEnabled);
    EXPECT_FALSE(input->quotaEnabled);
    // The failure "down" is not reported as a runtime issue while the harness is off, yet the
    // balance failure still arrives as the quota issue.
    EXPECT_FALSE(input->runtimeIssue);
    EXPECT_EQ(input->quotaIssue, u"no balance"_s);
    EXPECT_TRUE(input->quotaSupported);
}

TEST_F(PanelFeedTest, ImportedDemoSessionsDoNotMarkTheirAgent)
{
    // Both agents have a running task and so both get an input; what differs is the kind of
    // imported session the fixture gave them.
    const QList<LiveTaskDetail> tasks = {task(u"c"_s, AgentProvider::codex),
                                         task(u"k"_s, AgentProvider::claude)};
    const std::optional<AgentPanelInput> codex = inputFor(AgentProvider::codex, tasks);
    const std::optional<AgentPanelInput> claude = inputFor(AgentProvider::claude, tasks);
    ASSERT_TRUE(codex && claude);
    EXPECT_TRUE(codex->imported);
    EXPECT_FALSE(claude->imported);
}

} // namespace
} // namespace ferrolune::test::panelFeedTest
