/*
 * Checks how the usage trend model turns published snapshots into a seven-day chart, a selected
 * day and scan notices. Each test stages data in the fake store's next state, calls publish() and
 * reads the outcome from the model, which was given the store in the fixture. Hovering goes
 * straight to the model in plot coordinates, so the expected days rest on the fixture's plot size
 * and its noon timestamp.
 */
#include "app/usage/UsageTrendModel.h"

#include "app/design/LuneTheme.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/store/StoreOverFakes.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QSizeF>
#include <gtest/gtest.h>

namespace ferrolune::test::usageTrendModelTest {
namespace {

using namespace Qt::StringLiterals;

// The last entry belongs to the day of updatedAt and the earlier ones count back from it, so {5,
// 6} gives points for the final two days only.
UsageSnapshot dailySnapshot(const AgentProvider& provider, QList<std::int64_t> history, Instant updatedAt)
{
    UsageSnapshot snapshot;
    snapshot.provider = provider;
    snapshot.dailyHistory = std::move(history);
    snapshot.updatedAt = updatedAt;
    snapshot.dailyTokens = 1;
    return snapshot;
}

class UsageTrendModelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StoreOverFakes::ensureApplication(); }

    UsageTrendModelTest()
    {
        store.next.page<UsageIntents>().usage = {
            dailySnapshot(AgentProvider::codex, {10, 20, 30, 40, 50, 60, 70}, noon),
            dailySnapshot(AgentProvider::kimiCode, {5, 6}, noon)};
        store.publish();
        trend.setStore(&store);
        // Seven slots of 100 across.
        trend.setPlotSize(QSizeF(700, 200));
    }

    static constexpr Instant noon = 800'006'400 + 43'200;
    // The local day of the readings; the days before it are as long where there is no DST.
    const Instant lastDay = *Calendar().startOfDay(noon);

    // Declared before the model that is given its address: members are destroyed in reverse order,
    // so the store outlives the model.
    FakeWorkbenchStore store;
    UsageTrendModel trend;
};

TEST_F(UsageTrendModelTest, HoverSelectsTheNearestDay)
{
    struct Case
    {
        const char* name;
        double x;
        double y;
        std::optional<Instant> expected;
    };
    // Points sit mid-slot at x = 50, 150 and so on to 650, so 10 is nearest to 50, six days before
    // the last, and 450 is the fifth point. The plot ends at 700 by 200, which puts 701 and 201
    // just outside.
    const Case cases[] = {
        {"before the first day's point", 10, 100, lastDay - 6 * 86400},
        {"on the fifth day", 450, 100, lastDay - 2 * 86400},
        // Halfway between two days, the earlier point comes first in the list.
        {"a tie", 600, 100, lastDay - 86400},
        {"right of the plot", 701, 100, std::nullopt},
        {"below the plot", 300, 201, std::nullopt},
        {"left of the plot", -1, 100, std::nullopt},
    };
    // The cases share one model, so the first one outside the plot also proves that the selection
    // left by the tie is dropped.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        trend.hover(item.x, item.y);
        EXPECT_EQ(trend.selectedDate(), item.expected);
    }
    trend.hover(650, 100);
    const UsageTrendSelection selection = trend.chart().selection;
    ASSERT_TRUE(selection.visible);
    // One row per provider with a point that day, in the order of the snapshots.
    ASSERT_EQ(selection.rows.size(), 2);
    EXPECT_EQ(selection.rows[0].tokens, u"70"_s);
    EXPECT_EQ(selection.rows[1].name, AgentProvider::kimiCode.name());
    trend.leave();
    EXPECT_FALSE(trend.selectedDate());
}

TEST_F(UsageTrendModelTest, ChoicesClearTheSelection)
{
    trend.hover(650, 100);
    trend.setStyle(u"bar"_s);
    EXPECT_FALSE(trend.selectedDate());

    trend.setProviderID(u"kimi-code"_s);
    // Selects a day again, as the style change cleared the last one; otherwise the empty selection
    // after the publish would prove nothing.
    trend.hover(650, 100);
    ASSERT_TRUE(trend.selectedDate());
    // Kimi Code leaves the list: back to every provider, no selection.
    store.next.page<UsageIntents>().usage.removeLast();
    store.publish();
    EXPECT_EQ(trend.providerID(), u"all"_s);
    EXPECT_FALSE(trend.selectedDate());
    EXPECT_EQ(trend.providerOptions().size(), 2);
}

TEST_F(UsageTrendModelTest, ScanNoticeIsAmberOnlyWhenPartial)
{
    // An empty history leaves no points, so the notice has to come from the scan state alone.
    UsageSnapshot codex = dailySnapshot(AgentProvider::codex, {}, noon);
    codex.tokenHistory = TokenUsageHistory{};
    codex.tokenHistory->isScanning = true;
    codex.tokenHistory->filesCompleted = 12;
    codex.tokenHistory->filesTotal = 40;
    for (const bool partial : {false, true}) {
        codex.tokenHistory->isPartial = partial;
        store.next.page<UsageIntents>().usage = {codex};
        store.publish();
        const QList<UsageTrendNotice> notices = trend.notices();
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.front().progress, u"正在补齐历史（12 / 40 个文件）；图表显示目前已读取的用量。"_s);
        EXPECT_EQ(notices.front().color == LuneTheme::shared().amber(), partial);
    }
    EXPECT_FALSE(trend.hasPoints());
    EXPECT_TRUE(trend.secondNoteVisible());

    // With the bytes still to read, the notice says how much is left at most.
    store.next.page<UsageIntents>().historyBytesLeft = 3 * 1'048'576 + 524'288;
    // The staged 3'670'016 bytes divided by 1'048'576 give the 3.5 MB in the text.
    store.publish();
    EXPECT_EQ(trend.notices().front().progress,
              u"正在补齐历史（12 / 40 个文件，至多还剩 3.5 MB）；图表显示目前已读取的用量。"_s);
}

TEST_F(UsageTrendModelTest, EnglishStyleNames)
{
    LuneLocalization::shared().setSelection(LuneLanguage::english);
    EXPECT_EQ(trend.accessibleName(), u"Token usage over the last seven days, Line chart"_s);
    trend.setStyle(u"bar"_s);
    EXPECT_EQ(trend.accessibleName(), u"Token usage over the last seven days, Bar chart"_s);
    // The language is shared by the whole process and other tests expect Chinese text, so it is
    // put back. The checks above use EXPECT, not ASSERT, so a failed one still reaches this line.
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
}

} // namespace
} // namespace ferrolune::test::usageTrendModelTest
