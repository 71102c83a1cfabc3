/*
 * Checks the view model of the usage page: how a used percentage becomes a bar's fill and tone,
 * and how panel rows become cards, plain lines, a caption or an empty state. UsageSummary::bar
 * turns one optional percentage into a bar, while UsageSummary::make takes rows, a demo flag, the
 * number of connected agents and a configuration. Texts come out in the language that
 * SharedLanguage has set, so the tests that compare texts set it before they call make.
 */
#include "app/panel/UsageSummary.h"

#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/PanelContentFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace usageSummaryTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

using Fixture = PanelContentFixture;

TEST(UsageSummaryTest, BarLengthFollowsTheSettingAndColourTheRemainingShare)
{
    const PanelTone mint = PanelTone::of(LuneColor::mint);
    const PanelTone amber = PanelTone::of(LuneColor::amber);
    const PanelTone darkRed = PanelTone::rgb(0.96, 0.52, 0.50);
    struct Case
    {
        std::optional<double> used;
        std::optional<double> remainingFill;
        std::optional<double> usedFill;
        PanelTone tone;
    };
    // Tone follows the used share: 50 is mint, 75 already amber and 90 already dark red. Fills
    // stay within 0 to 1, so 150 leaves 0 remaining and -5 leaves 1. NaN is treated like a missing
    // value: no fill, and the mint tone.
    const QList<Case> cases{
        {50, 0.5, 0.5, mint},
        {75, 0.25, 0.75, amber},
        {80, 0.2, 0.8, amber},
        {90, 0.1, 0.9, darkRed},
        {92, 0.08, 0.92, darkRed},
        {150, 0, 1, darkRed},
        {-5, 1, 0, mint},
        {std::nan(""), std::nullopt, std::nullopt, mint},
        {std::nullopt, std::nullopt, std::nullopt, mint},
    };
    for (const Case& test : cases) {
        // Used only in failure messages, where a missing value prints as -1; the bars below get
        // the optional itself.
        const double used = test.used.value_or(-1);
        const UsageSummary::Bar remaining = UsageSummary::bar(test.used, true, true);
        const UsageSummary::Bar shownUsed = UsageSummary::bar(test.used, false, true);
        // Stops the test on a mismatch, so that remaining.fill is not dereferenced while empty.
        ASSERT_EQ(remaining.fill.has_value(), test.remainingFill.has_value()) << used;
        if (test.remainingFill) {
            EXPECT_NEAR(*remaining.fill, *test.remainingFill, 1e-9) << used;
            EXPECT_NEAR(*shownUsed.fill, *test.usedFill, 1e-9) << used;
            EXPECT_EQ(remaining.tone, test.tone) << used;
            EXPECT_EQ(shownUsed.tone, test.tone) << "the colour ignores the setting, " << used;
        }
    }
    // The last argument picks the palette: at 92 the same dark red step is a deeper red with false
    // than with true.
    EXPECT_EQ(UsageSummary::bar(92, true, false).tone, PanelTone::rgb(0.73, 0.24, 0.24));
    EXPECT_NE(UsageSummary::bar(92, true, false).tone, UsageSummary::bar(92, true, true).tone);
}

TEST(UsageSummaryTest, CardsComeBeforePlainLines)
{
    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    // The row without usage stands first in the input, yet it must end up as a line and codex as
    // the only card. Its 80 used reads as 20% remaining, and its missing second window still gets
    // an entry, with an unknown value.
    const QList<AgentPanelOverview> rows{
        Fixture::row(u"kimi-code"_s),
        Fixture::row(u"codex"_s, Fixture::usage(u"codex"_s, {80.0, std::nullopt}))};
    const UsageSummary summary = UsageSummary::make(rows, false, 0, Fixture::configuration(), true);
    ASSERT_EQ(summary.cards.size(), 1);
    EXPECT_EQ(summary.cards.first().provider, u"codex"_s);
    ASSERT_EQ(summary.cards.first().windows.size(), 2);
    EXPECT_EQ(summary.cards.first().windows.first().valueText, u"剩余 20%"_s);
    EXPECT_EQ(summary.cards.first().windows.last().valueText, u"剩余 未知"_s);
    ASSERT_EQ(summary.lines.size(), 1);
    EXPECT_EQ(summary.lines.first().quotaText, u"额度未读取"_s);
    EXPECT_EQ(summary.caption, u"账户共享额度 · 非单项任务用量"_s);
    // The same rows under a configuration whose third flag is false show the used share, so 80
    // reads as 80% instead of 20%.
    EXPECT_EQ(UsageSummary::make(rows, false, 0, Fixture::configuration(true, true, false), true)
                  .cards.first()
                  .windows.first()
                  .valueText,
              u"已用 80%"_s);

    const UsageSummary examples = UsageSummary::make({}, true, 0, Fixture::configuration(), true);
    EXPECT_TRUE(examples.empty);
    EXPECT_EQ(examples.caption, u"示例账户用量"_s);
}

// With nothing running the page says so; it offers to connect an agent only when none is.
TEST(UsageSummaryTest, AnEmptyPageSaysWhetherAnyAgentIsConnected)
{
    // The connected count decides both the title and the offer: 0 offers to connect, even in demo
    // mode, while 1 and 5 do not.
    const struct
    {
        LuneLanguage language;
        bool demo;
        int connected;
        QString title;
        bool offersConnect;
    } cases[] = {
        {LuneLanguage::simplifiedChinese, false, 0, u"当前没有运行中的 Agent"_s, true},
        {LuneLanguage::simplifiedChinese, true, 0, u"当前没有运行中的 Agent"_s, true},
        {LuneLanguage::simplifiedChinese, false, 5, u"已连接的 Agent 当前都没有在运行"_s, false},
        {LuneLanguage::english, false, 1, u"None of your connected agents is running"_s, false},
        {LuneLanguage::english, false, 0, u"No agents are running"_s, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.connected);
        SharedLanguage language(test.language);
        const UsageSummary summary =
            UsageSummary::make({}, test.demo, test.connected, Fixture::configuration(), true);
        EXPECT_TRUE(summary.empty);
        EXPECT_EQ(summary.emptyTitle, test.title);
        EXPECT_EQ(summary.offersConnect, test.offersConnect);
    }
}

} // namespace

} // namespace usageSummaryTest
