#include "DelegateFixture.h"
#include "app/store/FerroluneStore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace ferrolune::test {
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
        EXPECT_TRUE(sources->showingDemoData());
        launched.store()->localAgentConnections()->connectLocalAgent(AgentProvider::claude);
        EXPECT_FALSE(sources->showingDemoData());
        ASSERT_TRUE(QTest::qWaitFor([sources] { return !sources->sessions().isEmpty(); }, 10000));
        ASSERT_EQ(sources->sessions().size(), 1);
        EXPECT_EQ(sources->sessions().constFirst().title, u"app · 0f8fad5b"_s);
        EXPECT_EQ(sources->sessions().constFirst().provider, AgentProvider::claude);
        delegate.reset();
    }
    auto& restarted = makeDelegate();
    ASSERT_EQ(restarted.applicationDidFinishLaunching(), std::nullopt);
    SessionSources* sources = restarted.store()->sessionSources();
    EXPECT_FALSE(sources->showingDemoData());
    ASSERT_EQ(sources->sessions().size(), 1);
    EXPECT_EQ(sources->sessions().constFirst().title, u"app · 0f8fad5b"_s);
}

TEST_F(MachineSessions, WithoutAnyTheDemoDataStays)
{
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    EXPECT_TRUE(launched.store()->sessionSources()->showingDemoData());
    EXPECT_FALSE(launched.store()->sessionSources()->sessions().isEmpty());
}

} // namespace
} // namespace ferrolune::test
