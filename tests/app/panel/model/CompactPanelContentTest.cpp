#include "app/panel/CompactPanelContent.h"

#include "tests/testsupport/panel/FakePanelStore.h"

#include <gtest/gtest.h>

namespace compactPanelContentTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = 786000000;

// The content over running tasks of `providers`, `perProvider` each, at `now`.
CompactPanelContent content(const QStringList& providers, int perProvider = 1,
                            LuneCompactPhase phase = LuneCompactPhase::Expanded)
{
    FakePanelStore store;
    store.setDemo(false);
    store.useRunningTasks(providers, perProvider);
    CompactPanelContent result;
    result.store = store.state(now);
    result.tasks = CompactPanelContent::snapshot(result.store);
    result.providers = result.store.overview;
    result.phase = phase;
    return result;
}

TEST(CompactPanelContentTest, HeightsTable)
{
    const auto codex = QStringList{u"codex"_s};
    const auto seven = QStringList{u"codex"_s,     u"claude"_s,    u"kimi-code"_s, u"qwen-code"_s,
                                   u"codebuddy"_s, u"workbuddy"_s, u"trae"_s};
    struct Case
    {
        const char* what;
        CompactPanelContent content;
        double expected;
    };
    QList<Case> cases;
    {
        CompactPanelContent c = content(codex, 1, LuneCompactPhase::Preview);
        c.sessionsEnabled = false;
        c.topInset = 20;
        cases.append({"preview without sessions: topInset + 142", c, 162});
    }
    {
        CompactPanelContent c = content(codex, 1, LuneCompactPhase::Preview);
        cases.append({"preview, one group: grid 82 + 142", c, 82 + 142});
    }
    {
        CompactPanelContent c =
            content({u"codex"_s, u"claude"_s, u"trae"_s, u"cursor"_s}, 1, LuneCompactPhase::Preview);
        cases.append({"preview, four groups: grid 156 + 3 × 60 + 54", c, 156 + 234});
    }
    for (int count : {2, 3, 5}) {
        CompactPanelContent c = content(codex, count);
        c.page = WorkbenchPage::sessions;
        cases.append({"concurrent details", c, 0});
        cases.last().expected = 82 + 110 + std::min(count * 164.0 + 16, 480.0);
    }
    {
        CompactPanelContent c = content(seven, 1, LuneCompactPhase::Preview);
        cases.append({"seven providers count two grid lines", c, 156 + 3 * 60 + 54});
    }
    {
        CompactPanelContent c = content(codex, 1, LuneCompactPhase::Resident);
        cases.append({"resident at inset 0", c, 36});
        c.topInset = 38;
        cases.append({"resident at inset 38", c, 44});
    }
    {
        CompactPanelContent c = content(codex);
        c.page = WorkbenchPage::usage;
        c.store.codexRuntimeNeedsAttention = true;
        cases.append({"usage page with recovery notice", c, 250 + 82 + 110 + 56});
    }
    {
        CompactPanelContent c = content(codex);
        c.page = WorkbenchPage::sessions;
        c.focusedSessionID = u"codex-0"_s;
        cases.append({"focused task", c, 136 + 82 + 110});
        c.store.sourceOpenError = u"x"_s;
        cases.append({"focused task with an opening error", c, 158 + 82 + 110});
    }
    {
        CompactPanelContent c = content(codex);
        c.page = WorkbenchPage::continuity;
        c.store.dueRecordCount = 2;
        c.store.idleProjectCount = 3;
        cases.append({"continuity, at most three", c, 3 * 88 + 30 + 82 + 110});
    }
    {
        CompactPanelContent c = content(u"deepseek-harness"_s.split(u','));
        c.selectedProvider = AgentProvider::deepSeekHarness;
        c.store.deepSeekHarnessConnected = true;
        cases.append({"connected dsh selected", c, 225 + 82 + 110});
    }
    for (const Case& item : cases)
        EXPECT_DOUBLE_EQ(item.content.desiredHeight(), item.expected) << item.what;
}

// Once the views measured what they need, the window follows that, not the estimate: within the
// tallest content area, with the header, the grid, the recovery row and the dock around it.
TEST(CompactPanelContentTest, MeasuredHeightsTable)
{
    const auto codex = QStringList{u"codex"_s};
    struct Case
    {
        const char* what;
        CompactPanelContent content;
        double expected;
    };
    QList<Case> cases;
    {
        CompactPanelContent c = content(codex);
        c.page = WorkbenchPage::usage;
        c.topInset = 28;
        c.measuredPagesHeight = 300;
        cases.append({"opened: inset + header + grid + pages + dock", c, 28 + 36 + 82 + 300 + 56});
        c.measuredCardHeight = 999;
        cases.append({"opened ignores the card's height", c, 28 + 36 + 82 + 300 + 56});
        c.measuredPagesHeight = 2000;
        cases.append({"a long content area scrolls", c, 28 + 36 + 82 + 480 + 16 + 56});
        c.store.codexRuntimeNeedsAttention = true;
        cases.append({"the recovery row stays above it", c, 28 + 36 + 82 + 480 + 16 + 56 + 56});
    }
    {
        CompactPanelContent c = content({}, 1);
        c.page = WorkbenchPage::usage;
        c.measuredPagesHeight = 120;
        cases.append({"no grid without agents at work", c, 36 + 120 + 56});
    }
    {
        CompactPanelContent c = content(codex, 1, LuneCompactPhase::Preview);
        c.measuredCardHeight = 131;
        c.measuredPagesHeight = 999;
        cases.append({"preview: header + grid + card", c, 36 + 82 + 131});
    }
    {
        CompactPanelContent c = content(codex, 1, LuneCompactPhase::Resident);
        c.measuredCardHeight = 131;
        c.measuredPagesHeight = 300;
        cases.append({"the strip keeps its height", c, 36});
    }
    for (const Case& item : cases)
        EXPECT_DOUBLE_EQ(item.content.desiredHeight(), item.expected) << item.what;
}

TEST(CompactPanelContentTest, GridHeight)
{
    const std::pair<qsizetype, double> cases[] = {{0, 0},   {1, 82},  {3, 82},  {4, 156},
                                                  {6, 156}, {7, 156}, {30, 156}};
    for (const auto& [count, height] : cases)
        EXPECT_EQ(CompactPanelContent::gridHeight(count), height) << count;
}

TEST(CompactPanelContentTest, SelectEntryTable)
{
    CompactPanelContent one = content({u"codex"_s});
    one.selectEntry();
    EXPECT_EQ(one.page, WorkbenchPage::sessions);
    EXPECT_EQ(one.focusedSessionID, u"codex-0"_s);

    CompactPanelContent two = content({u"codex"_s, u"claude"_s});
    two.selectEntry();
    EXPECT_EQ(two.focusedSessionID, std::nullopt);

    CompactPanelContent noSessions = content({u"codex"_s});
    noSessions.sessionsEnabled = false;
    noSessions.selectEntry();
    EXPECT_EQ(noSessions.page, WorkbenchPage::usage);
    noSessions.usageEnabled = false;
    noSessions.selectEntry();
    EXPECT_EQ(noSessions.page, WorkbenchPage::continuity);

    CompactPanelContent demo;
    demo.store.showingDemoData = true;
    demo.store.codexIsConnected = true;
    demo.selectEntry();
    EXPECT_EQ(demo.page, WorkbenchPage::sessions) << "demo data, Codex connected";

    CompactPanelContent selected = content({u"codex"_s});
    selected.selectedProvider = AgentProvider::codex;
    selected.selectEntry();
    EXPECT_EQ(selected.page, WorkbenchPage::usage) << "a selected provider leaves the page alone";
}

TEST(CompactPanelContentTest, PrimaryTaskFollowsHoverOutsideTheStrip)
{
    CompactPanelContent c = content({u"codex"_s}, 3, LuneCompactPhase::Preview);
    c.hoverTaskID = u"codex-2"_s;
    EXPECT_EQ(c.primaryTask()->id, u"codex-2"_s);
    c.phase = LuneCompactPhase::Resident;
    EXPECT_EQ(c.primaryTask()->id, u"codex-0"_s);
    c.phase = LuneCompactPhase::Expanded;
    c.hoverTaskID = u"gone"_s;
    EXPECT_EQ(c.primaryTask()->id, u"codex-0"_s);
}

} // namespace

} // namespace compactPanelContentTest
