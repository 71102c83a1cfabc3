#include "app/panel/FerrolunePanelStore.h"

#include "app/harness/DeepSeekHarnessServiceController.h"
#include "app/store/PanelFeed.h"
#include "app/store/SessionSources.h"
#include "core/hooks/AgentHookSessionRow.h"
#include "tests/app/harness/model/RecordingVault.h"
#include "tests/app/harness/model/ScriptedHarnessClient.h"
#include "tests/testsupport/panel/OffscreenScene.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace ferrolunePanelStoreTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Made first, so the screenshot tests in this process find a window-capable application.
struct GuiApplicationFirst
{
    GuiApplicationFirst() { test::ensureGuiApplication(); }
};

// The panel over the real store, whose services are fakes over a temporary data directory.
class FerrolunePanelStoreTest : private GuiApplicationFirst, public testing::Test
{
protected:
    // Builds the store, once a test has put its own services in, and the panel over it.
    FerroluneStore& build()
    {
        FerroluneStore& built = fakes.build();
        StoreOverFakes::settle();
        m_panel = std::make_unique<FerrolunePanelStore>(built);
        return built;
    }
    FerrolunePanelStore& panel() { return *m_panel; }

    test::TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};

private:
    std::unique_ptr<FerrolunePanelStore> m_panel;
};

TEST_F(FerrolunePanelStoreTest, ReadsAndMovesTheRealStore)
{
    FerroluneStore& store = build();
    FerrolunePanelStore& panel = this->panel();

    const PanelStoreState state = panel.state(currentInstant());
    EXPECT_EQ(state.showingDemoData, store.sessionSources()->showingDemoData());
    if (state.showingDemoData) {
        // The panel demonstrates itself with the examples, and only with them.
        EXPECT_FALSE(state.liveTasks.isEmpty());
        for (const LiveTaskDetail& task : state.liveTasks)
            EXPECT_TRUE(task.id.startsWith(u"demo-"_s)) << task.id.toStdString();
    }

    store.setUtilityPage(WorkbenchUtilityPage::connections);
    panel.showPage(WorkbenchPage::board);
    EXPECT_EQ(store.page(), WorkbenchPage::board);
    EXPECT_EQ(store.utilityPage(), std::nullopt);
    store.setUtilityPage(WorkbenchUtilityPage::connections);
    panel.showUsageTrend();
    EXPECT_EQ(store.page(), WorkbenchPage::usage);
    EXPECT_EQ(store.usageTab(), UsageTab::trend);
    EXPECT_EQ(store.utilityPage(), std::nullopt);
    panel.showPage(WorkbenchPage::board);

    panel.openSession(u"no-such-session"_s);
    EXPECT_EQ(store.page(), WorkbenchPage::board) << "an unknown session changes nothing";
    const QList<AgentSession> listed = store.sessionSources()->sessions();
    if (!listed.isEmpty()) {
        store.sessionSources()->setSearch(u"x"_s);
        panel.openSession(listed.first().id);
        EXPECT_EQ(store.page(), WorkbenchPage::sessions);
        EXPECT_EQ(store.sessionSources()->selectedSessionID(), listed.first().id);
        EXPECT_EQ(store.sessionSources()->search(), QString());
    }
}

// The panel knows how many agents are connected, running or not, as their cards say; the
// examples count none.
TEST_F(FerrolunePanelStoreTest, CountsTheConnectedAgents)
{
    FerroluneStore& store = build();
    EXPECT_EQ(panel().state(currentInstant()).connectedAgentCount, 0);
    for (const AgentProvider& provider :
         {AgentProvider::claude, AgentProvider::geminiCLI, AgentProvider::qwenCode}) {
        fakes.directory->currentStates[provider].enabled = true;
        fakes.directory->currentStates[provider].connected = provider != AgentProvider::qwenCode;
    }
    // A session of the user's own ends demo mode; it ran yesterday.
    AgentSession ended;
    ended.id = u"hook-ended"_s;
    ended.title = u"An older session"_s;
    ended.provider = AgentProvider::cursor;
    ended.phase = SessionPhase::turnEnded;
    ended.updatedAt = fakes.clock->now() - 86400;
    QSignalSpy changed(&panel(), &PanelStore::changed);
    fakes.officialHooks->publish({ended});
    ASSERT_TRUE(changed.wait());
    StoreOverFakes::settle();
    ASSERT_FALSE(store.sessionSources()->showingDemoData());
    const PanelStoreState state = panel().state(fakes.clock->now());
    EXPECT_EQ(state.connectedAgentCount, 2);
    EXPECT_TRUE(state.overview.isEmpty()) << "none of them runs";
}

// One hook change moves several of the store's parts; the panel hears of it after the change
// returned, with the hook's session among its live tasks. Work the change started elsewhere (an
// inbox read, a usage rebuild) may turn the store again later, but shows the panel the same state.
TEST_F(FerrolunePanelStoreTest, AHookChangeReachesThePanelAsOneState)
{
    FerroluneStore& store = build();
    FerrolunePanelStore& panel = this->panel();
    QList<PanelStoreState> heard;
    const Instant at = currentInstant();
    QObject::connect(&panel, &PanelStore::changed, &panel, [&] { heard.append(panel.state(at)); });
    QSignalSpy changed(&panel, &PanelStore::changed);

    AgentSession session;
    session.id = u"hook-a"_s;
    session.title = u"修复登录流程的回归"_s;
    session.provider = AgentProvider::cursor;
    session.phase = SessionPhase::running;
    session.updatedAt = at;
    fakes.officialHooks->publish({session});
    EXPECT_EQ(changed.count(), 0) << "the panel rebuilt inside the change";
    ASSERT_TRUE(changed.wait());
    StoreOverFakes::settle();
    ASSERT_FALSE(heard.isEmpty());
    for (const PanelStoreState& later : heard)
        EXPECT_TRUE(later == heard.constFirst()) << "a later turn showed another state";
    EXPECT_FALSE(store.sessionSources()->showingDemoData());
    EXPECT_TRUE(std::any_of(store.sessionSources()->sessions().cbegin(),
                            store.sessionSources()->sessions().cend(),
                            [](const AgentSession& listed) { return listed.id == u"hook-a"_s; }));
}

// A hook event moves the panel's task detail and the sessions list through one decision of the
// merge: the panel's live tasks are the merge's, and the list shows the phase they hold.
TEST_F(FerrolunePanelStoreTest, AHookEventMovesTheTaskDetailAndTheListAlike)
{
    FerroluneStore& store = build();
    FerrolunePanelStore& panel = this->panel();
    // The merge decides at the store's clock.
    const Instant at = fakes.clock->now();

    AgentHookSessionObservation hook;
    hook.id = "claude:s1";
    hook.provider = AgentHookProvider::claude;
    hook.sourceSessionID = "s1";
    hook.receivedAt = at - 1;
    hook.expiresAt = at + 60;
    const QString id = agentHookSessionRow(hook).id;
    const struct
    {
        SessionPhase phase;
        std::optional<AgentHookObservationUncertainty> uncertainty;
        SessionPhase shown;
    } events[] = {
        {SessionPhase::running, std::nullopt, SessionPhase::running},
        {SessionPhase::waitingForApproval, std::nullopt, SessionPhase::waitingForApproval},
        {SessionPhase::running, AgentHookObservationUncertainty::noRunSignal, SessionPhase::unknown},
        {SessionPhase::turnEnded, std::nullopt, SessionPhase::turnEnded},
    };
    for (const auto& event : events) {
        hook.phase = event.phase;
        hook.uncertainty = event.uncertainty;
        fakes.officialHooks->seen = {hook};
        // The row as a second reading would list it, the doubt not applied.
        AgentSession row = agentHookSessionRow(hook);
        row.phase = event.phase;
        fakes.officialHooks->publish({row});
        StoreOverFakes::settle();

        const PanelStoreState state = panel.state(at);
        EXPECT_EQ(state.liveTasks, store.sessionSources()->liveTasks()) << "the panel reads the merge's";
        const auto task = std::find_if(state.liveTasks.cbegin(), state.liveTasks.cend(),
                                       [&](const LiveTaskDetail& shown) { return shown.id == id; });
        ASSERT_NE(task, state.liveTasks.cend());
        EXPECT_EQ(task->phase, event.shown) << rawValue(event.shown);
        const QList<AgentSession>& listed = store.sessionSources()->sessions();
        const auto session = std::find_if(listed.cbegin(), listed.cend(),
                                          [&](const AgentSession& shown) { return shown.id == id; });
        ASSERT_NE(session, listed.cend());
        EXPECT_EQ(session->phase, task->phase) << "the list shows the live state's phase";
        EXPECT_EQ(session->phase, event.shown) << rawValue(event.shown);
    }
}

TEST_F(FerrolunePanelStoreTest, PassesThePanelsOtherRequestsOn)
{
    FerroluneStore& store = build();
    FerrolunePanelStore& panel = this->panel();

    fakes.settings.featureRoute = LuneFeature::usage;
    panel.showConnections();
    EXPECT_EQ(fakes.settings.featureRoute, std::nullopt);
    EXPECT_EQ(store.utilityPage(), WorkbenchUtilityPage::connections);

    panel.showSettings();
    EXPECT_TRUE(store.showSettings());

    panel.setContinuityFilter(u"闲置项目"_s);
    EXPECT_EQ(store.continuityRecords()->continuityFilter(), u"闲置项目"_s);

    panel.openSourceAgent(u"no-such-session"_s);
    EXPECT_FALSE(store.sourceOpening()->sourceIsOpening()) << "an unknown session opens nothing";

    const PanelStoreState state = panel.state(currentInstant());
    EXPECT_EQ(state.codexRuntimeNeedsAttention, store.codexLiveActivity()->codexRuntimeNeedsAttention());
    for (const AgentSession& session : store.sessionSources()->sessions()) {
        if (session.isDemo) {
            EXPECT_NE(state.providerSessions.value(session.provider), session.id)
                << "examples are not opened";
        }
    }
}

// The panel's balance button reaches the dsh service, and the panel calls dsh connected only
// while the service answers, not merely while it is switched on.
TEST_F(FerrolunePanelStoreTest, TheBalanceButtonReadsTheDshBalance)
{
    auto client = std::make_shared<test::ScriptedHarnessClient>();
    client->connects = {DeepSeekHarnessServiceErrorCase::connectionFailed};
    DeepSeekHarnessBalance balance;
    balance.wallets = {{u"CNY"_s, Decimal::fromText(std::string_view("8.25")).value()}};
    balance.readAt = fakes.clock->now();
    client->balances = {balance};
    auto made = std::make_unique<DeepSeekHarnessServiceController>(
        [client](const QString&) -> std::shared_ptr<DeepSeekHarnessServiceClient> { return client; },
        *fakes.clock, std::make_shared<test::RecordingVault>(), [] { return false; }, [](bool) {});
    DeepSeekHarnessServiceController* harness = made.get();
    fakes.services().deepSeekHarnessServiceController = std::move(made);
    build();
    FerrolunePanelStore& panel = this->panel();

    harness->configure(true);
    ASSERT_TRUE(harness->connectLaunchURL(u"http://127.0.0.1:9/?token=t"_s));
    ASSERT_TRUE(harness->enabled());
    ASSERT_FALSE(harness->connected());
    EXPECT_FALSE(panel.state(fakes.clock->now()).deepSeekHarnessConnected);
    panel.readDeepSeekHarnessBalance();
    EXPECT_FALSE(client->calls.contains(u"balance"_s)) << "no read while the service does not answer";

    fakes.clock->advance(fakes.clock->sleeps().last());
    ASSERT_TRUE(QTest::qWaitFor([harness] { return harness->connected(); }, 10000));
    EXPECT_TRUE(panel.state(fakes.clock->now()).deepSeekHarnessConnected);

    QSignalSpy changed(&panel, &PanelStore::changed);
    panel.readDeepSeekHarnessBalance();
    EXPECT_TRUE(panel.state(fakes.clock->now()).deepSeekHarnessBalanceRefreshing);
    ASSERT_TRUE(QTest::qWaitFor([harness] { return harness->balance().has_value(); }, 10000));
    EXPECT_EQ(client->calls.count(u"balance"_s), 1);
    EXPECT_FALSE(panel.state(fakes.clock->now()).deepSeekHarnessBalanceRefreshing);
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(harness->balance()->updatedAt, balance.readAt);
}

} // namespace

} // namespace ferrolunePanelStoreTest
