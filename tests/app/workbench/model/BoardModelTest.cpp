/*
 * Checks the board's model against a fake store: how sessions fall into columns, what a card shows
 * and speaks, and what activating one does. Each test fills `store->next`, the state the store
 * hands out, before `setStore` binds the model to it. Later edits of that state reach the model
 * through `store->publish()`, while the passing of time reaches it through `refresh()`. What the
 * model asks for in return is read from `store->calls`. Activating a card either sends an intent
 * to the store or opens a sheet inside the model, depending on the enabled features.
 */
#include "app/workbench/BoardModel.h"

#include "WorkbenchFixture.h"
#include "app/workbench/SessionRow.h"

#include <QSignalSpy>

namespace ferrolune::test::boardModelTest {
namespace {

using namespace Qt::StringLiterals;

// The model starts without a store, so a test can prepare the first state before binding. As a
// member of the derived fixture it is destroyed before anything the base fixture owns.
class BoardModelTest : public WorkbenchTest
{
protected:
    BoardColumn column(int index) const { return model.columns().at(index); }
    // Session ids of one column in display order, so a whole column can be compared at once.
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
    // Fatal on failure, because `column()` reads with `at()`, which must not go past the end.
    ASSERT_EQ(model.columns().size(), 4);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(column(index).count(), 0);
    EXPECT_EQ(column(0).key, u"进行中"_s);
}

// Phases come from the store, but time alone ends a completed card's stay.
TEST_F(BoardModelTest, AnEndedRunLeavesOnTheNextRedrawWithoutAStoreChange)
{
    store->next.sessions.sessions = {makeSession(u"c"_s, AgentProvider::codex, SessionPhase::turnEnded)};
    // The run ends at the store's present time, so the card's age is 0 when the board is first
    // built.
    store->next.sessions.liveTasks.insert(u"c"_s, endedRunAt(store->clock));
    store->next.settings.finishedRetention = 3600;
    model.setStore(store.get());
    EXPECT_EQ(cards(2), QStringList{u"c"_s});

    // The age is now 3600 against a retention of 3600: reaching the limit is already enough to
    // leave.
    store->clock += 3600;
    // Moving the clock alone changes nothing, since the columns keep their last computed content
    // until a redraw.
    EXPECT_EQ(cards(2), QStringList{u"c"_s});
    // What the 30-s timer runs; it is running and restarts on each change.
    QSignalSpy redrawn(&model, &BoardModel::columnsChanged);
    model.refresh();
    EXPECT_EQ(redrawn.size(), 1);
    EXPECT_TRUE(cards(2).isEmpty());
}

// An imported copy of a conversation beside the agent's own log of it: the two cards tell
// apart as the session list does, on screen and for a screen reader.
TEST_F(BoardModelTest, AnImportedCopyIsMarkedAsTheListMarksIt)
{
    AgentSession own = makeSession(u"a"_s, AgentProvider::codex, SessionPhase::running);
    own.title = u"修复登录"_s;
    // Copied after the title is set, so the two cards differ only in id and evidence, and the
    // marker is what tells them apart.
    AgentSession copy = own;
    copy.id = u"imported:a"_s;
    copy.evidence = EvidenceKind::imported;
    AgentSession demo = makeSession(u"demo"_s, AgentProvider::codex, SessionPhase::running);
    demo.title = u"示例对话"_s;
    demo.isDemo = true;
    store->next.sessions.sessions = {own, copy, demo};
    model.setStore(store.get());
    const QList<BoardCard> shown = column(0).cards;
    ASSERT_EQ(shown.size(), 3);
    // The spoken name is the title, the marker if there is one, then the agent, joined by "、".
    // `own` has no marker and so gets two parts instead of three.
    const QHash<QString, QString> spoken{{own.id, u"修复登录、Codex"_s},
                                         {copy.id, u"修复登录、已导入、Codex"_s},
                                         {demo.id, u"示例对话、示例、Codex"_s}};
    // Each card is matched to its session by id, so the test does not depend on the order within
    // the column.
    for (const BoardCard& card : shown) {
        SCOPED_TRACE(card.sessionId.toStdString());
        const AgentSession& session = card.sessionId == own.id    ? own
                                      : card.sessionId == copy.id ? copy
                                                                  : demo;
        EXPECT_EQ(card.marker.toStdString(), SessionRow::markerOf(session).toStdString());
        EXPECT_EQ(card.accessibleName.toStdString(), spoken.value(card.sessionId).toStdString());
    }
}

TEST_F(BoardModelTest, CardOpensTheWorkspaceWhileSessionsAreEnabled)
{
    store->next.sessions.sessions = {makeSession(u"a"_s)};
    store->next.window.featureRoute = LuneFeature::kanban;
    model.setStore(store.get());
    model.activate(u"a"_s);
    EXPECT_TRUE(store->calls.contains({WorkbenchIntent::openSession, {u"a"_s}}));
    // The board was itself the feature route. Opening the session must clear it, or the board
    // would stay in front of the workspace.
    EXPECT_FALSE(store->next.window.featureRoute);
    EXPECT_FALSE(model.inspecting());
}

TEST_F(BoardModelTest, CardOpensTheSheetOtherwiseAndTheSheetFollowsTheStore)
{
    AgentSession session = makeSession(u"a"_s, AgentProvider::claude, SessionPhase::running);
    session.title = u"<b>x</b>"_s;
    store->next.sessions.sessions = {session};
    // Leaving the sessions feature out of this set is what turns activation from opening the
    // workspace into opening the sheet.
    store->next.settings.enabledFeatures = {LuneFeature::kanban};
    model.setStore(store.get());
    model.activate(u"a"_s);
    ASSERT_TRUE(model.inspecting());
    BoardInspection sheet = model.inspection();
    EXPECT_TRUE(sheet.found);
    // The title reaches the sheet character for character, with its markup neither stripped nor
    // escaped.
    EXPECT_EQ(sheet.title, u"<b>x</b>"_s);
    EXPECT_EQ(sheet.phase, u"running"_s);
    EXPECT_FALSE(sheet.showsPopout);

    store->next.settings.enabledFeatures.insert(LuneFeature::popout);
    store->publish();
    EXPECT_TRUE(model.inspection().showsPopout);
    model.openPopout();
    EXPECT_TRUE(store->calls.contains({WorkbenchIntent::openPopout, {u"a"_s}}));

    // Losing the session does not close the sheet. It stays open with `found` false until
    // `closeInspection()` is called.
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
    // The listed session says `turnEnded` and the live task says `failed`; the sheet must show the
    // live one.
    store->next.sessions.liveTasks.insert(u"a"_s, live);
    model.setStore(store.get());
    model.activate(u"a"_s);
    EXPECT_EQ(model.inspection().phase, QString::fromLatin1(rawValue(live.phase)));
}

} // namespace
} // namespace ferrolune::test::boardModelTest
