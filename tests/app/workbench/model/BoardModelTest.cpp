#include "app/workbench/BoardModel.h"

#include "WorkbenchFixture.h"

#include <QSignalSpy>

namespace ferrolune::test {
namespace {

using namespace Qt::StringLiterals;

class BoardModelTest : public WorkbenchTest
{
protected:
    QVariantMap column(int index) const { return model.columns().at(index).toMap(); }
    QStringList cards(int index) const
    {
        QStringList ids;
        for (const QVariant& card : column(index).value(u"cards"_s).toList())
            ids.append(card.toMap().value(u"sessionId"_s).toString());
        return ids;
    }

    BoardModel model;
};

TEST_F(BoardModelTest, EmptyBoardHasFourColumnsCountingZero)
{
    model.setStore(store.get());
    ASSERT_EQ(model.columns().size(), 4);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(column(index).value(u"count"_s).toInt(), 0);
    EXPECT_EQ(column(0).value(u"key"_s), u"进行中"_s);
}

// Phases come from the store, but time alone ends a completed card's stay.
TEST_F(BoardModelTest, AnEndedRunLeavesOnTheNextRedrawWithoutAStoreChange)
{
    store->next.sessions.sessions = {makeSession(u"c"_s, AgentProvider::codex, SessionPhase::turnEnded)};
    store->next.sessions.activities.insert(u"c"_s, endedRunAt(store->clock));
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
    QVariantMap sheet = model.inspection();
    EXPECT_TRUE(sheet.value(u"found"_s).toBool());
    EXPECT_EQ(sheet.value(u"title"_s), u"<b>x</b>"_s);
    EXPECT_EQ(sheet.value(u"phase"_s), u"running"_s);
    EXPECT_FALSE(sheet.value(u"showsPopout"_s).toBool());

    store->next.settings.enabledFeatures.insert(LuneFeature::popout);
    store->publish();
    EXPECT_TRUE(model.inspection().value(u"showsPopout"_s).toBool());
    model.openPopout();
    EXPECT_TRUE(store->calls.contains({WorkbenchIntent::openPopout, {u"a"_s}}));

    store->next.sessions.sessions.clear();
    store->publish();
    EXPECT_TRUE(model.inspecting());
    EXPECT_FALSE(model.inspection().value(u"found"_s).toBool());
    model.closeInspection();
    EXPECT_FALSE(model.inspecting());
}

TEST_F(BoardModelTest, SheetPhaseComesFromTheLiveTask)
{
    store->next.sessions.sessions = {makeSession(u"a"_s, AgentProvider::claude, SessionPhase::turnEnded)};
    store->next.settings.enabledFeatures = {};
    LiveTaskDetail live;
    live.phase = SessionPhase::failed;
    store->next.detail.facts[u"a"_s].liveTask = live;
    model.setStore(store.get());
    model.activate(u"a"_s);
    EXPECT_EQ(model.inspection().value(u"phase"_s),
              QString::fromLatin1(rawValue(live.phaseAt(store->clock))));
}

} // namespace
} // namespace ferrolune::test
