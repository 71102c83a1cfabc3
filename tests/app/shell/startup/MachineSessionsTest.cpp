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

// Until the directory connections land, the agents' own session folders are read as they are.
TEST_F(MachineSessions, AnAgentsSessionFolderReplacesTheDemoData)
{
    writeClaudeSession();

    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    SessionSources* sources = launched.store()->sessionSources();
    EXPECT_FALSE(sources->showingDemoData());
    ASSERT_TRUE(QTest::qWaitFor([sources] { return !sources->sessions().isEmpty(); }, 10000));
    ASSERT_EQ(sources->sessions().size(), 1);
    EXPECT_EQ(sources->sessions().constFirst().title, u"app · 0f8fad5b"_s);
    EXPECT_EQ(sources->sessions().constFirst().provider, AgentProvider::claude);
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
