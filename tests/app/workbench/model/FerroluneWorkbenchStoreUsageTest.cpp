#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/usage/UsagePageModel.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <QTest>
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

// The usage page over the real store, the services of later subsystems faked.
class UsagePageOverStore : public ::testing::Test
{
protected:
    UsagePageOverStore() { page.setStore(&workbench); }

    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    LuneAppSettings settings{nullptr};
    FerroluneWorkbenchStore workbench{store, settings};
    UsagePageModel page;
};

// Agents connected that give no quota are what an empty quota tab names, not a missing connection.
TEST_F(UsagePageOverStore, AnEmptyQuotaTabNamesConnectedSourcesWithoutQuota)
{
    // The store's first Codex read finds no Codex.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workbench.state().page<UsageIntents>().codexIsRefreshing; }));
    EXPECT_EQ(page.emptyState().detail.toStdString(), "连接来源后，查看它提供的额度");

    fakes.directory->currentStates[AgentProvider::openCode].enabled = true;
    fakes.directory->currentStates[AgentProvider::geminiCLI].enabled = true;
    Q_EMIT fakes.directory->changed();
    EXPECT_EQ(workbench.state().page<UsageIntents>().connectedSources,
              (QList<AgentProvider>{AgentProvider::geminiCLI, AgentProvider::openCode}));
    EXPECT_EQ(page.emptyState().detail.toStdString(),
              "已连接的来源都未接入额度；仅支持目录的来源不会显示额度，这不代表连接失败。");
}

// The usage page's tab is the store's, so whoever asks for the trend (the panel's "查看趋势")
// finds the page on it; the page's own picker moves it, and a page shown anew starts on quota.
TEST_F(UsagePageOverStore, TheTabIsTheStoresAndAPageShownAnewStartsOnQuota)
{
    EXPECT_EQ(page.page(), u"quota"_s);
    QSignalSpy pageChanged(&page, &UsagePageModel::pageChanged);

    store.showPage(WorkbenchPage::sessions);
    store.showPage(WorkbenchPage::usage);
    store.setUsageTab(UsageTab::trend);
    EXPECT_EQ(page.page(), u"trend"_s);
    EXPECT_EQ(pageChanged.count(), 1);
    EXPECT_EQ(page.emptyState().title, u"暂无 Token 趋势"_s);
    store.showPage(WorkbenchPage::usage);
    EXPECT_EQ(page.page(), u"trend"_s) << "the page shown stays as it is";

    page.setPage(u"quota"_s);
    EXPECT_EQ(store.usageTab(), UsageTab::quota);
    page.setPage(u"trend"_s);
    store.showPage(WorkbenchPage::board);
    store.showPage(WorkbenchPage::usage);
    EXPECT_EQ(page.page(), u"quota"_s);
}

} // namespace
} // namespace ferrolune::test::ferroluneWorkbenchStoreUsageTest
