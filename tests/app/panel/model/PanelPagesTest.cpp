/*
 * Checks which kind of page the expanded panel shows and what the provider detail and an empty
 * sessions list say. The first test runs a table of contents through PanelPages::kindOf; the other
 * two build pages with PanelPages::make from a content, a configuration and a date formatter.
 * Those two change one content step by step, so later expectations rest on the changes made before
 * them.
 */
#include "app/panel/PanelPages.h"

#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/PanelContentFixture.h"

#include <gtest/gtest.h>

namespace panelPagesTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

using Fixture = PanelContentFixture;
using Kind = PanelPages::Kind;

// Passed to make as the date formatter. It ignores the instant, so "手动读取于 <date>" can be compared
// whole, independent of clock, time zone and locale.
QString dateText(Instant)
{
    return u"<date>"_s;
}

// A selected provider wins on each page listed, even over a focused session. Without one, two
// tasks give the concurrent page on sessions and board but leave usage alone, and a focused
// session replaces the usage page. What remains follows the page, with board shown as sessions.
// Only enum values are compared, so no language is set here.
TEST(PanelPagesTest, ContentPrecedence)
{
    struct Case
    {
        const char* name;
        int tasks;
        WorkbenchPage page;
        bool provider;
        bool focused;
        Kind kind;
    };
    const QList<Case> cases{
        {"provider on sessions", 2, WorkbenchPage::sessions, true, false, Kind::provider},
        {"provider on usage", 1, WorkbenchPage::usage, true, true, Kind::provider},
        {"provider on continuity", 1, WorkbenchPage::continuity, true, false, Kind::provider},
        {"provider on board", 2, WorkbenchPage::board, true, false, Kind::provider},
        {"two tasks on sessions", 2, WorkbenchPage::sessions, false, false, Kind::concurrent},
        {"two tasks on board", 2, WorkbenchPage::board, false, false, Kind::concurrent},
        {"two tasks on usage", 2, WorkbenchPage::usage, false, false, Kind::usage},
        {"focused on usage", 1, WorkbenchPage::usage, false, true, Kind::focused},
        {"one task on sessions", 1, WorkbenchPage::sessions, false, false, Kind::sessions},
        {"board as sessions", 0, WorkbenchPage::board, false, false, Kind::sessions},
        {"continuity", 0, WorkbenchPage::continuity, false, false, Kind::continuity},
    };
    for (const Case& test : cases) {
        QStringList tasks;
        // The first task is codex and a later one claude, so two tasks also mean two providers.
        // Both provider rows are present in every case, even with no task.
        for (int index = 0; index < test.tasks; ++index)
            tasks.append(index == 0 ? u"codex"_s : u"claude"_s);
        CompactPanelContent content = Fixture::make(
            tasks, {Fixture::row(u"codex"_s), Fixture::row(u"claude"_s)}, LuneCompactPhase::Expanded);
        content.page = test.page;
        if (test.provider)
            content.selectedProvider = AgentProvider::codex;
        if (test.focused)
            content.focusedSessionID = u"codex-0"_s;
        EXPECT_EQ(PanelPages::kindOf(content), test.kind) << test.name;
    }
}

TEST(PanelPagesTest, ProviderDetail)
{
    // Has to live through the make calls below, whose texts are compared in Chinese.
    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    AgentPanelOverview harness = Fixture::row(u"deepseek-harness"_s);
    // An empty snapshot already counts as a balance that was read, and the text then tells only
    // when.
    harness.balance = AccountBalanceSnapshot{};
    CompactPanelContent content =
        Fixture::make({u"deepseek-harness"_s}, {harness}, LuneCompactPhase::Expanded);
    content.selectedProvider = AgentProvider::deepSeekHarness;

    const PanelPages disconnected = PanelPages::make(content, Fixture::configuration(), dateText);
    EXPECT_EQ(disconnected.detail.statusText, u"已连接 · 1 项进行中"_s);
    EXPECT_EQ(disconnected.detail.balanceText, u"手动读取于 <date>"_s);
    EXPECT_FALSE(disconnected.detail.showsHarnessBalance) << "only while dsh is connected";
    EXPECT_TRUE(disconnected.detail.sessionID.isEmpty()) << "no listed session: only the settings button";

    content.store.deepSeekHarnessConnected = true;
    // The detail looks up its session by provider in this map, which is why sessionID was empty
    // before the insertion.
    content.store.providerSessions.insert(AgentProvider::deepSeekHarness, u"session-1"_s);
    const PanelPages connected = PanelPages::make(content, Fixture::configuration(), dateText);
    EXPECT_TRUE(connected.detail.showsHarnessBalance);
    EXPECT_TRUE(connected.detail.harnessBalanceEnabled);
    EXPECT_EQ(connected.detail.sessionID, u"session-1"_s);
    content.store.deepSeekHarnessBalanceRefreshing = true;
    EXPECT_FALSE(PanelPages::make(content, Fixture::configuration(), dateText).detail.harnessBalanceEnabled)
        << "disabled while a read runs";

    // The connected and refreshing flags are still set from above, so the usage switch alone
    // accounts for the harness balance disappearing here.
    const PanelPages usageOff = PanelPages::make(content, Fixture::configuration(false), dateText);
    EXPECT_FALSE(usageOff.detail.showsQuota);
    EXPECT_FALSE(usageOff.detail.showsHarnessBalance);
    EXPECT_TRUE(usageOff.detail.balanceText.isEmpty());
}

// The empty list explains itself: with no tasks it waits for the next activity, and with demo data
// it says that examples do not count as active tasks.
TEST(PanelPagesTest, SessionsListWaitsWithTheRightText)
{
    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    CompactPanelContent content = Fixture::make({}, {}, LuneCompactPhase::Expanded);
    content.page = WorkbenchPage::sessions;
    EXPECT_EQ(PanelPages::make(content, Fixture::configuration(), dateText).emptyText, u"等待下一项活动"_s);
    content.store.showingDemoData = true;
    EXPECT_EQ(PanelPages::make(content, Fixture::configuration(), dateText).emptyText,
              u"示例不计入活动任务"_s);
}

} // namespace

} // namespace panelPagesTest
