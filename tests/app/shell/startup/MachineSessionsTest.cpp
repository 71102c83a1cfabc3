/*
 * Runs the application through DelegateFixture and checks which rows SessionSources lists when it
 * launches, once the Claude agent is connected, and after a restart. Connecting goes through
 * localAgentConnections and fills the list later, so the tests wait on the event loop before
 * reading rows. Hook events take a second path, through OfficialHookController, and have to merge
 * into the row the folder gave. Each launch needs makeDelegate() first, then
 * applicationDidFinishLaunching().
 */
#include "DelegateFixture.h"
#include "app/store/FerroluneStore.h"
#include "tests/app/hooks/model/HookBundle.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace ferrolune::test::machineSessionsTest {
namespace {

using namespace Qt::StringLiterals;

using MachineSessions = DelegateFixture;

// An agent's session folder is read once the user connects the agent, and its sessions show at
// once on the next start, before any folder is read again.
TEST_F(MachineSessions, AConnectedAgentsSessionsReplaceTheDemoDataAndReturnAtOnce)
{
    writeClaudeSession();
    {
        auto& launched = makeDelegate();
        ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
        SessionSources* sources = launched.store()->sessionSources();
        // A session folder on disk is not enough to replace the demo data; the user has to connect
        // the agent.
        EXPECT_TRUE(sources->showingDemoData());
        launched.store()->localAgentConnections()->connectLocalAgent(AgentProvider::claude);
        // The demo flag drops within the connect call itself, while the rows arrive later, hence
        // the wait below.
        EXPECT_FALSE(sources->showingDemoData());
        ASSERT_TRUE(QTest::qWaitFor([sources] { return !sources->sessions().isEmpty(); }, 10000));
        ASSERT_EQ(sources->sessions().size(), 1);
        EXPECT_EQ(sources->sessions().constFirst().title, u"app · 0f8fad5b"_s);
        EXPECT_EQ(sources->sessions().constFirst().provider, AgentProvider::claude);
        // Destroys the first application, leaving `launched` and `sources` dangling; the inner
        // scope keeps them out of the second half.
        delegate.reset();
    }
    auto& restarted = makeDelegate();
    ASSERT_EQ(restarted.applicationDidFinishLaunching(), std::nullopt);
    SessionSources* sources = restarted.store()->sessionSources();
    EXPECT_FALSE(sources->showingDemoData());
    // Checked without a wait: a list filled only by a later folder read would fail here.
    ASSERT_EQ(sources->sessions().size(), 1);
    EXPECT_EQ(sources->sessions().constFirst().title, u"app · 0f8fad5b"_s);
}

// Hook events of a session the agent's folder already lists, relayed by the built relay tool
// through the agent's settings: the live phase lands on the row the user knows, with its title
// and project, and no second row appears; the hook's row id still names that row.
TEST_F(MachineSessions, HookEventsLandOnTheRowTheFolderLists)
{
    writeClaudeSession();
    HookBundle bundle;
    OfficialHookController* hooks = nullptr;
    // Has to be set before makeDelegate(). The services take ownership of the controller, so the
    // test keeps a plain pointer to it.
    adjustStoreServices = [&](StoreServices& services) {
        auto controller = std::make_unique<OfficialHookController>(bundle.location(), true);
        hooks = controller.get();
        services.officialHookController = std::move(controller);
    };
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    ASSERT_TRUE(hooks && hooks->context()) << hooks->error().value_or(QString()).toStdString();
    SessionSources* sources = launched.store()->sessionSources();
    launched.store()->localAgentConnections()->connectLocalAgent(AgentProvider::claude);
    ASSERT_TRUE(QTest::qWaitFor([sources] { return sources->sessions().size() == 1; }, 10000));
    // A copy, because the list changes once events arrive and the row's id is compared with this
    // one afterwards.
    const AgentSession folder = sources->sessions().constFirst();
    ASSERT_EQ(folder.phase, SessionPhase::unknown);

    QCoro::waitFor(hooks->preview(AgentHookProvider::claude, false, false));
    ASSERT_TRUE(hooks->pendingPlan()) << hooks->error().value_or(QString()).toStdString();
    QCoro::waitFor(hooks->applyPending(true));
    ASSERT_TRUE(hooks->isEnabled(AgentHookProvider::claude))
        << hooks->error().value_or(QString()).toStdString();
    // Starts with the quote that closes the event name, so each call below joins its prefix to
    // this tail into one whole JSON object.
    const std::string event =
        R"(","session_id":")" + claudeSessionID.toStdString() + R"(","prompt_id":"p1"})";
    HookBundle::runHook(*hooks, bundle.claudeSettings(), "SessionStart",
                        R"({"hook_event_name":"SessionStart)" + event);
    HookBundle::runHook(*hooks, bundle.claudeSettings(), "UserPromptSubmit",
                        R"({"hook_event_name":"UserPromptSubmit)" + event);

    // Both conditions count: a duplicate row would make the size 2 and time the wait out, even
    // with one of them running.
    const auto running = [&] {
        const QList<AgentSession>& listed = sources->sessions();
        return listed.size() == 1 && listed.constFirst().phase == SessionPhase::running;
    };
    ASSERT_TRUE(waitUntil(sources, &SessionSources::sessionsChanged, running))
        << sources->sessions().size() << " rows";
    ASSERT_EQ(hooks->sessionRows().size(), 1);
    const AgentSession& live = sources->sessions().constFirst();
    EXPECT_EQ(live.id, folder.id);
    EXPECT_EQ(live.title, u"app · 0f8fad5b"_s);
    EXPECT_EQ(live.projectName, u"app"_s);
    EXPECT_EQ(sources->listedSessionID(hooks->sessionRows().constFirst().id), folder.id);
}

TEST_F(MachineSessions, WithoutAnyTheDemoDataStays)
{
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    EXPECT_TRUE(launched.store()->sessionSources()->showingDemoData());
    // Demo rows fill the list too, so only the flag tells them from real sessions.
    EXPECT_FALSE(launched.store()->sessionSources()->sessions().isEmpty());
}

} // namespace
} // namespace ferrolune::test::machineSessionsTest
