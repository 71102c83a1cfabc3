/*
 * Checks what the resident strip shows for a given content: its layout, status text, provider
 * marks, tooltip and accessibility text, and also the quota text and tooltip of a provider row.
 * The helper content fills a fake store with running tasks, reads its state at a fixed instant and
 * derives the rest from that state; ResidentStrip::make then turns the result into a strip. Texts
 * are compared in Chinese unless a test sets English itself.
 */
#include "app/panel/ResidentStrip.h"

#include "app/panel/AgentPanelOverviewListModel.h"
#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/FakePanelStore.h"

#include <gtest/gtest.h>

namespace residentStripTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// Fixed, so the states and the balance below do not depend on the real clock.
constexpr Instant now = 786000000;

// Tasks and providers both come from the one state read here, so the parts of the content agree
// with each other. The fake store itself ends with this call. Each provider name given yields one
// running task.
CompactPanelContent content(const QStringList& providers, bool demo = false,
                            LuneCompactPhase phase = LuneCompactPhase::Resident)
{
    FakePanelStore store;
    store.setDemo(demo);
    store.useRunningTasks(providers);
    CompactPanelContent result;
    result.store = store.state(now);
    result.tasks = CompactPanelContent::snapshot(result.store);
    result.providers = result.store.overview;
    result.phase = phase;
    return result;
}

class ResidentStripTest : public ::testing::Test
{
protected:
    SharedLanguage m_language{LuneLanguage::simplifiedChinese};
};

// The number of providers picks the layout: none gives the brand, one the provider, two the marks,
// while demo data gives the brand even with a task running. The accessibility text lists each
// provider's count and then the total; the preview phase adds the task's title.
TEST_F(ResidentStripTest, LeftGroupAndAccessibilityTable)
{
    const struct
    {
        const char* what;
        CompactPanelContent content;
        ResidentStrip::Layout layout;
        // Plain null-terminated UTF-16 literals, which fromUtf16 in the loop reads up to their
        // terminator.
        const char16_t* status;
        const char16_t* accessibility;
    } cases[] = {
        {"nothing running", content({}), ResidentStrip::Layout::brand, u"0 项",
         u"Ferrolune，0 项活动任务，点按查看账户用量"},
        {"demo", content({u"codex"_s}, true), ResidentStrip::Layout::brand, u"示例",
         u"Ferrolune，示例，点按查看用量"},
        {"one provider", content({u"codex"_s}), ResidentStrip::Layout::provider, u"1 项",
         u"Codex · 1 项进行中，1 项活动任务，点按查看任务简报"},
        {"two providers", content({u"codex"_s, u"claude"_s}), ResidentStrip::Layout::marks, u"2 项",
         u"Codex · 1 项进行中、Claude Code · 1 项进行中，2 项活动任务，点按查看任务简报"},
        {"preview adds the task", content({u"codex"_s}, false, LuneCompactPhase::Preview),
         ResidentStrip::Layout::provider, u"1 项",
         u"Codex · 1 项进行中，1 项活动任务，codex 1，点按查看任务简报"},
    };
    for (const auto& item : cases) {
        const ResidentStrip strip = ResidentStrip::make(item.content);
        EXPECT_EQ(strip.layout, item.layout) << item.what;
        EXPECT_EQ(strip.statusText, QString::fromUtf16(item.status)) << item.what;
        EXPECT_EQ(strip.accessibility, QString::fromUtf16(item.accessibility)) << item.what;
        EXPECT_EQ(strip.height, 36) << item.what;
    }
}

// Five marks is the limit here, so seven running providers leave 7 - 5 = 2 for the overflow text.
TEST_F(ResidentStripTest, SevenProvidersShowFiveMarksAndTheRest)
{
    const ResidentStrip strip =
        ResidentStrip::make(content({u"codex"_s, u"claude"_s, u"kimi-code"_s, u"qwen-code"_s, u"codebuddy"_s,
                                     u"workbuddy"_s, u"trae"_s}));
    EXPECT_EQ(strip.marks.size(), 5);
    EXPECT_EQ(strip.overflowText, u"+2"_s);
    EXPECT_EQ(strip.marks[0].toolTip, u"Codex · 1 项进行中"_s);
}

TEST_F(ResidentStripTest, RecoveryWarningWins)
{
    // Two running providers would otherwise give "2 项" and the list of both; the attention flag
    // replaces the status and the accessibility text alike.
    CompactPanelContent c = content({u"codex"_s, u"claude"_s});
    c.store.codexRuntimeNeedsAttention = true;
    const ResidentStrip strip = ResidentStrip::make(c);
    EXPECT_TRUE(strip.needsAttention);
    EXPECT_EQ(strip.statusText, u"状态待恢复"_s);
    EXPECT_EQ(strip.accessibility, u"Ferrolune，Codex 实时状态待恢复，点按查看恢复操作"_s);
}

TEST_F(ResidentStripTest, EnglishTexts)
{
    // Takes over from the fixture's Chinese for this test. As a local it is destroyed before the
    // fixture's member, so the two unwind in reverse order.
    SharedLanguage english(LuneLanguage::english);
    const ResidentStrip strip = ResidentStrip::make(content({u"codex"_s}));
    EXPECT_EQ(strip.statusText, u"1 active"_s) << "a bare number says nothing";
    EXPECT_EQ(strip.accessibility, u"Codex · Active: 1, active tasks: 1, click to view task briefing"_s);
    EXPECT_EQ(strip.toolTip, u"Click for the task overview; hover to preview tasks"_s);
    // Names and the previewed task join the English way.
    EXPECT_EQ(ResidentStrip::make(content({u"codex"_s, u"claude"_s})).accessibility,
              u"Codex · Active: 1, Claude Code · Active: 1, active tasks: 2, click to view task briefing"_s);
    EXPECT_EQ(ResidentStrip::make(content({u"codex"_s}, false, LuneCompactPhase::Preview)).accessibility,
              u"Codex · Active: 1, active tasks: 1, codex 1, click to view task briefing"_s);
}

// One row is filled step by step, and each stage outranks the one before: the fallback, then a
// quota, then a balance. A quota without windows still counts as none.
TEST_F(ResidentStripTest, QuotaTextPrefersBalanceThenQuotaThenFallback)
{
    AgentPanelOverview row;
    row.provider = AgentProvider::codex;
    row.quotaFallback = u"额度尚未获取"_s;
    EXPECT_EQ(AgentPanelOverviewListModel::quotaText(row, true), u"额度尚未获取"_s);
    row.quota = UsageSnapshot{};
    EXPECT_EQ(AgentPanelOverviewListModel::quotaText(row, true), u"额度尚未获取"_s) << "no windows";
    QuotaWindow window;
    // The second argument of quotaText picks the reading: true gives 100 - 38 = 62 remaining,
    // false the 38 used.
    window.usedPercent = 38;
    row.quota->windows = {window};
    EXPECT_EQ(AgentPanelOverviewListModel::quotaText(row, true), u"剩余 62%"_s);
    EXPECT_EQ(AgentPanelOverviewListModel::quotaText(row, false), u"已用 38%"_s);
    // The quota stays set, so this shows that a balance wins over it. The dereference relies on
    // "12.5" parsing as a decimal.
    row.balance = AccountBalanceSnapshot{
        AgentProvider::codex, {{u"CNY"_s, *Decimal::fromText(std::string_view("12.5"))}}, now};
    EXPECT_EQ(AgentPanelOverviewListModel::quotaText(row, true), u"上次余额 CNY 12.5"_s);
    row.connectionLabel = u"已连接 · 只读"_s;
    row.activityLabel = u"1 项进行中"_s;
    // The tooltip joins name, connection and activity with " · ", and a true second argument
    // appends the quota text.
    EXPECT_EQ(AgentPanelOverviewListModel::toolTip(row, false, true),
              u"Codex · 已连接 · 只读 · 1 项进行中"_s);
    EXPECT_EQ(AgentPanelOverviewListModel::toolTip(row, true, true),
              u"Codex · 已连接 · 只读 · 1 项进行中 · 上次余额 CNY 12.5"_s);
}

} // namespace

} // namespace residentStripTest
