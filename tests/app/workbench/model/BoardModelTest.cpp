#include "app/workbench/BoardModel.h"

#include "WorkbenchFixture.h"

#include <QSignalSpy>

namespace ferrolune::test::boardModelTest {
namespace {

using namespace Qt::StringLiterals;

class BoardModelTest : public WorkbenchTest
{
protected:
    BoardColumn column(int index) const { return model.columns().at(index); }
    QStringList cards(int index) const
    {
        QStringList ids;
        for (const BoardCard& card : column(index).cards)
            ids.append(card.sessionId);
        return ids;
    }

    BoardModel model;
};

TEST_F(BoardModelTest, EmptyBoardHasFourColumnsCountingZero)
{
    model.setStore(store.get());
    ASSERT_EQ(model.columns().size(), 4);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(column(index).count(), 0);
    EXPECT_EQ(column(0).key, u"进行中"_s);
}

// Phases come from the store, but time alone ends a completed card's stay.
TEST_F(BoardModelTest, AnEndedRunLeavesOnTheNextRedrawWithoutAStoreChange)
{
    store->next.sessions.sessions = {makeSession(u"c"_s, AgentProvider::codex, SessionPhase::turnEnded)};
    store->next.sessions.liveTasks.insert(u"c"_s, endedRunAt(store->clock));
    store->next.settings.finishedRetention = 3600;
    model.setStore(store.get());
    EXPECT_EQ(cards(2), QStringList{u"c"_s});

    store->clock += 3600;
    EXPECT_EQ(cards(2), QStringList{u"c"_s});
    // What the 30-s timer runs; it is running and restarts on each change.
    QSignalSpy redrawn(&model, &BoardModel::columnsChanged);
    model.refresh();
    EXPECT_EQ(redrawn.size(), 1);
    EXPECT_TRUE(cards(2).isEmpty());
}

TEST_F(BoardModelTest, CardOpensTheWorkspaceWhileSessionsAreEnabled)
{
    store->next.sessions.sessions = {makeSession(u"a"_s)};
    store->next.window.featureRoute = LuneFeature::kanban;
    model.setStore(store.get());
    model.activate(u"a"_s);
    EXPECT_TRUE(store->calls.contains({WorkbenchIntent::openSession, {u"a"_s}}));
    EXPECT_FALSE(store->next.window.featureRoute);
    EXPECT_FALSE(model.inspecting());
}

TEST_F(BoardModelTest, CardOpensTheSheetOtherwiseAndTheSheetFollowsTheStore)
{
    AgentSession session = makeSession(u"a"_s, AgentProvider::claude, SessionPhase::running);
    session.title = u"<b>x</b>"_s;
    store->next.sessions.sessions = {session};
    store->next.settings.enabledFeatures = {LuneFeature::kanban};
    model.setStore(store.get());
    model.activate(u"a"_s);
    ASSERT_TRUE(model.inspecting());
    BoardInspection sheet = model.inspection();
    EXPECT_TRUE(sheet.found);
    EXPECT_EQ(sheet.title, u"<b>x</b>"_s);
    EXPECT_EQ(sheet.phase, u"running"_s);
    EXPECT_FALSE(sheet.showsPopout);

    store->next.settings.enabledFeatures.insert(LuneFeature::popout);
    store->publish();
    EXPECT_TRUE(model.inspection().showsPopout);
    model.openPopout();
    EXPECT_TRUE(store->calls.contains({WorkbenchIntent::openPopout, {u"a"_s}}));

    store->next.sessions.sessions.clear();
    store->publish();
    EXPECT_TRUE(model.inspecting());
    EXPECT_FALSE(model.inspection().found);
    model.closeInspection();
    EXPECT_FALSE(model.inspecting());
}

TEST_F(BoardModelTest, SheetPhaseComesFromTheLiveTask)
{
    store->next.sessions.sessions = {makeSession(u"a"_s, AgentProvider::claude, SessionPhase::turnEnded)};
    store->next.settings.enabledFeatures = {};
    LiveTaskDetail live;
    live.phase = SessionPhase::failed;
    store->next.sessions.liveTasks.insert(u"a"_s, live);
    model.setStore(store.get());
    model.activate(u"a"_s);
    EXPECT_EQ(model.inspection().phase, QString::fromLatin1(rawValue(live.phase)));
}

} // namespace
} // namespace ferrolune::test::boardModelTest
