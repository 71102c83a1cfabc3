#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <gtest/gtest.h>

namespace ferrolune::test::ferroluneWorkbenchStoreUsageTest {
namespace {

using namespace Qt::StringLiterals;

// The notice's switch saves the setting first, so the rebuild that follows turns the token
// history on or off to match it.
TEST(FerroluneWorkbenchStoreUsage, TokenHistorySettingIsSavedBeforeTheRebuild)
{
    TemporaryDirectory directory;
    const QString root = QString::fromStdString(directory.path());
    StoreOverFakes fakes{root};
    LuneAppSettings settings(nullptr);
    settings.configure(root);
    fakes.services().settings = &settings;
    FerroluneStore& store = fakes.build();
    FerroluneWorkbenchStore workbench(store, settings);
    store.codexConnection()->setCodexIsConnected(true);
    fakes.tokenHistory->configured.clear();

    workbench.usage().setLocalTokenHistory(true);
    EXPECT_EQ(settings.configuration().localTokenHistory, true);
    EXPECT_EQ(workbench.state().page<UsageIntents>().localTokenHistory, true);
    EXPECT_EQ(fakes.tokenHistory->configured, QList<bool>{true});
    workbench.usage().setLocalTokenHistory(false);
    EXPECT_EQ(fakes.tokenHistory->configured, (QList<bool>{true, false}));
}

// The page's state follows the controllers it reads.
TEST(FerroluneWorkbenchStoreUsage, StateFollowsTheControllers)
{
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    fakes.accountUsage->available = {AgentProvider::kimiCode};
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings(nullptr);
    FerroluneWorkbenchStore workbench(store, settings);
    EXPECT_FALSE(workbench.state().page<UsageIntents>().historyError);
    fakes.tokenHistory->currentError = u"读取失败"_s;
    Q_EMIT fakes.tokenHistory->changed();
    EXPECT_EQ(workbench.state().page<UsageIntents>().historyError, u"读取失败"_s);
    EXPECT_EQ(
        workbench.state().page<UsageIntents>().isAvailable,
        (QHash<AgentProvider, bool>{{AgentProvider::workBuddy, false}, {AgentProvider::kimiCode, true}}));
    const int before = fakes.accountUsage->refreshAllCalls;
    workbench.usage().usagePageShown();
    EXPECT_EQ(fakes.accountUsage->refreshAllCalls, before + 1);
}

} // namespace
} // namespace ferrolune::test::ferroluneWorkbenchStoreUsageTest
