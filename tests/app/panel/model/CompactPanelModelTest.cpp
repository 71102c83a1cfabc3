#include "app/panel/CompactPanelModel.h"

#include "core/continuity/ContinuityRecord.h"
#include "tests/testsupport/panel/FakePanelStore.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace compactPanelModelTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant start = 786000000;

// The model over the fake store with live tasks, at an instant the test moves.
class CompactPanelModelTest : public ::testing::Test
{
protected:
    CompactPanelModelTest()
    {
        m_store.setDemo(false);
        m_model.setClock([this] { return m_now; });
        m_model.setStore(&m_store);
    }

    Instant m_now = start;
    FakePanelStore m_store;
    CompactPanelModel m_model;
};

TEST_F(CompactPanelModelTest, OpeningSelectsTheEntry)
{
    m_store.useRunningTasks({u"codex"_s});
    m_model.setPhase(LuneCompactPhase::Expanded);
    EXPECT_EQ(m_model.content().page, WorkbenchPage::sessions);
    EXPECT_EQ(m_model.content().focusedSessionID, u"codex-0"_s);
}

TEST_F(CompactPanelModelTest, TwoTasksDroppingToOneFocusesTheSurvivor)
{
    m_store.useRunningTasks({u"codex"_s}, 2);
    m_model.setPhase(LuneCompactPhase::Expanded);
    m_model.setPage(WorkbenchPage::board);
    EXPECT_EQ(m_model.content().focusedSessionID, std::nullopt);
    m_store.useRunningTasks({u"claude"_s});
    EXPECT_EQ(m_model.content().focusedSessionID, u"claude-0"_s);

    // One single task replaced by another clears the focus without focusing the new one.
    m_store.useRunningTasks({u"codex"_s});
    EXPECT_EQ(m_model.content().focusedSessionID, std::nullopt);
}

TEST_F(CompactPanelModelTest, EscapeWalksBackOneLevelAtATime)
{
    m_store.useRunningTasks({u"codex"_s});
    m_model.setPhase(LuneCompactPhase::Expanded);
    m_model.setFocusedSessionID(u"codex-0"_s);
    m_model.selectProvider(u"codex"_s);
    EXPECT_EQ(m_model.content().focusedSessionID, std::nullopt) << "choosing a provider clears the task";
    m_model.setFocusedSessionID(u"codex-0"_s);
    QSignalSpy toggles(&m_model, &CompactPanelModel::toggleRequested);

    m_model.dismissOneLevel();
    EXPECT_EQ(m_model.content().selectedProvider, std::nullopt);
    EXPECT_TRUE(m_model.content().focusedSessionID);
    m_model.dismissOneLevel();
    EXPECT_EQ(m_model.content().focusedSessionID, std::nullopt);
    EXPECT_EQ(toggles.count(), 0);
    m_model.dismissOneLevel();
    EXPECT_EQ(toggles.count(), 1) << "the third Escape closes the panel";

    m_model.setPhase(LuneCompactPhase::Preview);
    m_model.dismissOneLevel();
    EXPECT_EQ(toggles.count(), 1) << "nothing to undo in the preview";
}

TEST_F(CompactPanelModelTest, ChoosingAProviderOpensThePanel)
{
    m_store.useRunningTasks({u"codex"_s, u"claude"_s});
    m_model.setPhase(LuneCompactPhase::Preview);
    QSignalSpy toggles(&m_model, &CompactPanelModel::toggleRequested);
    m_model.selectProvider(u"claude"_s);
    EXPECT_EQ(toggles.count(), 1);
    m_model.setPhase(LuneCompactPhase::Expanded);
    EXPECT_EQ(m_model.content().selectedProvider, AgentProvider::claude);

    // Its last task ends: the provider leaves the grid and the selection.
    m_store.useRunningTasks({u"codex"_s});
    EXPECT_EQ(m_model.content().selectedProvider, std::nullopt);
}

TEST_F(CompactPanelModelTest, HeightsCarryTheRevision)
{
    QSignalSpy heights(&m_model, &CompactPanelModel::heightMeasured);
    m_model.setRevision(4);
    ASSERT_FALSE(heights.isEmpty());
    EXPECT_EQ(heights.last().at(1).toInt(), 4);
    EXPECT_EQ(heights.last().at(2).toDouble(), 36);

    heights.clear();
    m_model.setTopInset(38);
    ASSERT_FALSE(heights.isEmpty()) << "a new desired height is reported";
    EXPECT_EQ(heights.last().at(2).toDouble(), 44);

    heights.clear();
    m_model.setPhase(LuneCompactPhase::Expanded);
    m_model.setRevision(5);
    ASSERT_FALSE(heights.isEmpty());
    EXPECT_EQ(heights.last().at(0).value<LuneCompactPhase>(), LuneCompactPhase::Expanded);
    EXPECT_EQ(heights.last().at(1).toInt(), 5);
}

// The views' measurements move the window once per change of the height it should have.
TEST_F(CompactPanelModelTest, MeasuredHeightsAreReportedWhenTheyChangeTheWindow)
{
    m_store.useRunningTasks({u"codex"_s});
    m_model.setPhase(LuneCompactPhase::Expanded);
    m_model.setRevision(2);
    QSignalSpy heights(&m_model, &CompactPanelModel::heightMeasured);
    m_model.measurePages(300);
    ASSERT_EQ(heights.size(), 1);
    EXPECT_EQ(heights.last().at(1).toInt(), 2);
    EXPECT_EQ(heights.last().at(2).toDouble(), 36 + 82 + 300 + 56);
    m_model.measurePages(300);
    m_model.measureCard(120);
    for (double bad : {0.0, -5.0, std::nan(""), HUGE_VAL})
        m_model.measurePages(bad);
    EXPECT_EQ(heights.size(), 1) << "unchanged, the other phase's view, or not a height";
    m_model.measurePages(240);
    ASSERT_EQ(heights.size(), 2);
    EXPECT_EQ(heights.last().at(2).toDouble(), 36 + 82 + 240 + 56);
}

TEST_F(CompactPanelModelTest, RenewsAtLeastEveryFifteenSeconds)
{
    m_store.setTasks([](Instant) { return QList<LiveTaskDetail>{}; });
    EXPECT_EQ(m_model.deadline(), start + 15);
    m_now = start + 15;
    m_model.renew();
    EXPECT_EQ(m_model.observedAt(), start + 15);
    EXPECT_EQ(m_model.deadline(), start + 30);
}

// A renewal tells the views when time alone changed what they show ("1 minute ago" becoming
// "2 minutes ago"), and only then.
TEST_F(CompactPanelModelTest, RenewalsPublishWhatTimeChanged)
{
    m_store.setTasks([](Instant) { return QList<LiveTaskDetail>{}; });
    PanelStoreState base;
    ContinuityRecord record;
    record.id = u"r"_s;
    record.title = u"Notes"_s;
    record.lastProgressAt = start - 61;
    base.dueRecords = {record};
    m_store.setBase(base);
    QSignalSpy published(&m_model, &CompactPanelModel::contentChanged);
    const std::vector<std::pair<double, qsizetype>> renewals = {{15, 0}, {30, 0}, {60, 1}, {61, 0}};
    for (const auto& [after, publications] : renewals) {
        m_now = start + after;
        published.clear();
        m_model.renew();
        EXPECT_EQ(published.count(), publications) << after << " s on";
    }
}

TEST_F(CompactPanelModelTest, StoreChangesRenewTheInstant)
{
    m_now = start + 7;
    m_store.setNeedsAttention(true);
    EXPECT_EQ(m_model.observedAt(), start + 7);
    EXPECT_TRUE(m_model.strip()->needsAttention());
}

TEST_F(CompactPanelModelTest, DemoDataShowsNoTasks)
{
    m_store.useRunningTasks({u"codex"_s});
    m_model.setPhase(LuneCompactPhase::Expanded);
    ASSERT_TRUE(m_model.content().focusedSessionID);
    m_store.setDemo(true);
    EXPECT_EQ(m_model.content().focusedSessionID, std::nullopt);
    EXPECT_TRUE(m_model.content().activeTasks().isEmpty());
    EXPECT_EQ(m_model.providerGrid()->count(), 0);
}

} // namespace

} // namespace compactPanelModelTest
