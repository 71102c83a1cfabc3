/*
 * Checks what the hover card shows: one task, a list of agents or the idle state, along with its
 * status and quota texts. The fixture builds panel content from short agent:title strings and
 * quota rows, and the preview is computed from that content and a configuration. The cases pin
 * down which fact wins when several apply, such as a runtime warning over the demo notice, or a
 * switched-off quota over known figures.
 */
#include "app/panel/HoverPreview.h"

#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/PanelContentFixture.h"

#include <gtest/gtest.h>

namespace hoverPreviewTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

using Fixture = PanelContentFixture;

class HoverPreviewTest : public ::testing::Test
{
protected:
    // Google Test builds a new fixture object for each test, so the language is set before the
    // body runs and the guard ends with that test.
    SharedLanguage m_language{LuneLanguage::simplifiedChinese};
};

TEST_F(HoverPreviewTest, CardShowsRowsOnlyForTwoBusyAgents)
{
    // Three tasks of codex count as one busy agent, so the card stays on a single task, the first,
    // whose fixture id is codex-0.
    const CompactPanelContent one =
        Fixture::make({u"codex:a"_s, u"codex:b"_s, u"codex:c"_s}, {Fixture::row(u"codex"_s)});
    const HoverPreview single = HoverPreview::make(one, Fixture::configuration());
    EXPECT_EQ(single.kind, HoverPreview::Kind::task) << "three tasks of one agent are not a list";
    EXPECT_EQ(single.taskID, u"codex-0"_s);

    // The agents go in out of order, so the expected rows show sorting by id before the cut to
    // three: workbuddy comes first here and is the one dropped.
    const CompactPanelContent four =
        Fixture::make({u"workbuddy:w"_s, u"kimi-code:k"_s, u"codex:x"_s, u"claude:c"_s},
                      {Fixture::row(u"codex"_s), Fixture::row(u"claude"_s), Fixture::row(u"kimi-code"_s),
                       Fixture::row(u"workbuddy"_s)});
    const HoverPreview many = HoverPreview::make(four, Fixture::configuration());
    // Stops the test on a wrong kind, because the checks below read the first row of the list.
    ASSERT_EQ(many.kind, HoverPreview::Kind::providers);
    QStringList shown;
    for (const HoverPreview::ProviderRow& row : many.rows)
        shown.append(row.provider);
    EXPECT_EQ(shown, (QStringList{u"claude"_s, u"codex"_s, u"kimi-code"_s})) << "the first three by id";
    EXPECT_EQ(many.rows.first().title, u"c"_s);
    EXPECT_EQ(many.rows.first().countText, u"1 项进行中"_s);

    EXPECT_EQ(HoverPreview::make(Fixture::make({}, {}), Fixture::configuration()).kind,
              HoverPreview::Kind::idle);
}

TEST_F(HoverPreviewTest, StatusLinePrefersTheRuntimeLabel)
{
    struct Case
    {
        bool attention;
        bool demo;
        QString status;
    };
    // With both flags on, the runtime label wins over the demo notice. The label text is filled in
    // for all three cases, so the attention flag decides, not the presence of a text.
    for (const Case& test : {Case{true, true, u"Codex 实时状态待恢复"_s},
                             Case{false, true, u"正在查看示例"_s}, Case{false, false, u"等待下一项任务"_s}}) {
        CompactPanelContent content = Fixture::make({}, {});
        content.store.codexRuntimeNeedsAttention = test.attention;
        content.store.codexRuntimeStatusLabel = u"Codex 实时状态待恢复"_s;
        content.store.showingDemoData = test.demo;
        EXPECT_EQ(HoverPreview::make(content, Fixture::configuration()).statusText, test.status)
            << test.attention << test.demo;
    }
}

TEST_F(HoverPreviewTest, QuotaTitle)
{
    struct Case
    {
        const char* name;
        QStringList tasks;
        std::optional<UsageSnapshot> quota;
        LuneUIConfiguration ui;
        bool demo;
        QString title;
    };
    // Windows used to 30 and 90 percent: the titles follow the first one, giving 100 - 30 = 70
    // remaining or 30 used, and not the fuller one.
    const UsageSnapshot windows = Fixture::usage(u"codex"_s, {30.0, 90.0});
    // A snapshot without windows reads as quota unknown, a missing snapshot as quota not read. The
    // idle case still has its windows, yet having no task decides the title.
    const QList<Case> cases{
        {"usage feature off",
         {u"codex"_s},
         windows,
         Fixture::configuration(false),
         false,
         u"额度显示已关闭"_s},
        {"header quota off",
         {u"codex"_s},
         windows,
         Fixture::configuration(true, false),
         false,
         u"额度显示已关闭"_s},
        {"remaining",
         {u"codex"_s},
         windows,
         Fixture::configuration(),
         false,
         u"账户用量 · Codex · 剩余 70%"_s},
        {"used",
         {u"codex"_s},
         windows,
         Fixture::configuration(true, true, false),
         false,
         u"账户用量 · Codex · 已用 30%"_s},
        {"no windows",
         {u"codex"_s},
         Fixture::usage(u"codex"_s, {}),
         Fixture::configuration(),
         false,
         u"账户用量 · Codex · 额度未知"_s},
        {"fallback", {u"codex"_s}, std::nullopt, Fixture::configuration(), false, u"Codex · 额度未读取"_s},
        {"idle", {}, windows, Fixture::configuration(), false, u"任务运行时显示状态和额度"_s},
        // The examples demonstrate the quota as real data would.
        {"examples", {u"codex"_s}, windows, Fixture::configuration(), true, u"账户用量 · Codex · 剩余 70%"_s},
    };
    for (const Case& test : cases) {
        CompactPanelContent content = Fixture::make(test.tasks, {Fixture::row(u"codex"_s, test.quota)});
        content.store.showingDemoData = test.demo;
        EXPECT_EQ(HoverPreview::hoverQuotaTitle(content, test.ui), test.title) << test.name;
        // Compares the snapshot itself as well as the title, so demo mode is seen to pass on the
        // quota it was given.
        if (test.demo) {
            EXPECT_EQ(HoverPreview::currentQuota(content, test.ui), test.quota) << test.name;
        }
    }
}

} // namespace

} // namespace hoverPreviewTest
