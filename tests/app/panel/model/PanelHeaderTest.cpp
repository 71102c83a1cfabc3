/*
 * Checks what a panel header makes of a CompactPanelContent: the count text, the quota chip with
 * its value and tooltip, and the back arrow. Each test builds its content through
 * PanelContentFixture, changes the fields that matter and compares the values PanelHeader returns.
 * The expected texts are Chinese, so the test class holds a simplified Chinese SharedLanguage for
 * as long as a test runs.
 */
#include "app/panel/PanelHeader.h"

#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/PanelContentFixture.h"

#include <gtest/gtest.h>

namespace panelHeaderTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

using Fixture = PanelContentFixture;

class PanelHeaderTest : public ::testing::Test
{
protected:
    // GoogleTest makes a new object of this class for each test, so the language is set before the
    // body starts.
    SharedLanguage m_language{LuneLanguage::simplifiedChinese};
};

// Two tasks of one provider read as a plain task count. A second provider puts the number of
// agents in front, so one codex and two claude tasks over two rows give "2 个 Agent · 3 项任务". Demo
// data replaces the count altogether.
TEST_F(PanelHeaderTest, CountText)
{
    struct Case
    {
        QStringList tasks;
        QStringList rows;
        bool demo;
        QString text;
    };
    const QList<Case> cases{
        {{}, {}, false, u"0 项任务"_s},
        {{u"codex"_s}, {u"codex"_s}, false, u"1 项任务"_s},
        {{u"codex"_s, u"codex"_s}, {u"codex"_s}, false, u"2 项任务"_s},
        {{u"codex"_s, u"claude"_s, u"claude"_s},
         {u"codex"_s, u"claude"_s},
         false,
         u"2 个 Agent · 3 项任务"_s},
        {{u"codex"_s, u"claude"_s}, {u"codex"_s, u"claude"_s}, true, u"示例"_s},
    };
    for (const Case& test : cases) {
        QList<AgentPanelOverview> rows;
        for (const QString& provider : test.rows)
            rows.append(Fixture::row(provider));
        CompactPanelContent content = Fixture::make(test.tasks, rows);
        content.store.showingDemoData = test.demo;
        EXPECT_EQ(PanelHeader::countTextOf(content), test.text) << test.tasks.join(u',').toStdString();
    }
}

// Only the piece after the last " · " is kept, and a label without that separator comes back
// whole. Markup in the label passes through as it stands.
TEST_F(PanelHeaderTest, ChipShowsTheLastPieceOfTheWindowLabel)
{
    struct Case
    {
        QString label;
        QString shown;
    };
    for (const Case& test :
         {Case{u"5 小时额度"_s, u"5 小时额度"_s}, Case{u"Plus · 5 小时额度"_s, u"5 小时额度"_s},
          Case{u"Team · Plus · <b>周额度</b>"_s, u"<b>周额度</b>"_s}})
        EXPECT_EQ(PanelHeader::chipLabelText(test.label), test.shown) << test.label.toStdString();
}

TEST_F(PanelHeaderTest, ChipNeedsAQuotaWindow)
{
    // One codex task and one codex row stay fixed, so the cases differ only in the quota and the
    // demo flag.
    const auto content = [](std::optional<UsageSnapshot> quota, bool demo) {
        CompactPanelContent made = Fixture::make({u"codex"_s}, {Fixture::row(u"codex"_s, quota)});
        made.store.showingDemoData = demo;
        return made;
    };
    // The 30 is the used share: the chip shows 100 - 30 = 70 as remaining, or 30 as used once the
    // third configuration flag is false.
    const UsageSnapshot windows = Fixture::usage(u"codex"_s, {30.0});
    // Pinned to US English so that the update time in the tooltip ends in AM or PM, whatever the
    // machine's locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);

    const PanelHeader shown =
        PanelHeader::make(content(windows, false), Fixture::configuration(), false, english);
    EXPECT_TRUE(shown.showsChip);
    EXPECT_EQ(shown.chipValue, u"余 70%"_s);
    EXPECT_TRUE(shown.chipToolTip.startsWith(u"Codex 账户共享额度 · 更新 "_s))
        << shown.chipToolTip.toStdString();
    EXPECT_TRUE(shown.chipToolTip.endsWith(u"M"_s)) << "hour and minute with the AM/PM marker";
    EXPECT_EQ(PanelHeader::make(content(windows, false), Fixture::configuration(true, true, false), false)
                  .chipValue,
              u"已用 30%"_s);

    EXPECT_TRUE(PanelHeader::make(content(windows, true), Fixture::configuration(), false).showsChip)
        << "the examples demonstrate it";
    EXPECT_FALSE(
        PanelHeader::make(content(Fixture::usage(u"codex"_s, {}), false), Fixture::configuration(), false)
            .showsChip)
        << "a snapshot without windows";
    EXPECT_FALSE(PanelHeader::make(content(windows, false), Fixture::configuration(false), false).showsChip)
        << "usage off";
}

// A focused session is needed for the arrow, but passing true as the last argument of make hides
// it even then.
TEST_F(PanelHeaderTest, BackArrowOnlyWhenOpenedWithAFocusedTask)
{
    CompactPanelContent content =
        Fixture::make({u"codex"_s}, {Fixture::row(u"codex"_s)}, LuneCompactPhase::Expanded);
    EXPECT_FALSE(PanelHeader::make(content, Fixture::configuration(), false).showsBack);
    content.focusedSessionID = u"codex-0"_s;
    EXPECT_TRUE(PanelHeader::make(content, Fixture::configuration(), false).showsBack);
    EXPECT_FALSE(PanelHeader::make(content, Fixture::configuration(), true).showsBack);
}

} // namespace

} // namespace panelHeaderTest
