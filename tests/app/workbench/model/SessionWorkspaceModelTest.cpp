/*
 * Checks the session list behind the workbench page: which rows it shows, what their roles say and
 * which signals it sends. Tests fill the fake store's next state and then attach the model, which
 * reads what is there; later edits reach it through publish(), or through refresh() when only the
 * clock has moved. Selection, search and filter live in the store, while the expanded row is the
 * model's own. Signal counts matter as much as values, since an unchanged row must not be
 * announced.
 */
#include "app/workbench/SessionWorkspaceModel.h"

#include "WorkbenchFixture.h"

#include <QSignalSpy>

namespace ferrolune::test::sessionWorkspaceModelTest {
namespace {

using namespace Qt::StringLiterals;

class SessionWorkspaceModelTest : public WorkbenchTest
{
protected:
    // Appends s0, s1 and so on, so a row's number matches its id. The numbering restarts at each
    // call, so a second one would repeat ids. Nothing is published here: call it before setStore()
    // or publish afterwards.
    void fill(int count, const AgentProvider& provider = AgentProvider::claude)
    {
        for (int index = 0; index < count; ++index)
            store->next.sessions.sessions.append(makeSession(u"s"_s + QString::number(index), provider));
    }
    QString role(int row, int role) const { return model.data(model.index(row), role).toString(); }

    // As a member of the derived fixture, the model is destroyed before the base's members, the
    // store among them.
    SessionWorkspaceModel model;
};

TEST_F(SessionWorkspaceModelTest, ShowsTheFirstSessionLimitOfTheMatches)
{
    fill(150);
    model.setStore(store.get());
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(model.countText(), u"100 / 150 项动态"_s);
    EXPECT_EQ(role(99, SessionWorkspaceModel::SessionIdRole), u"s99"_s);

    // This matches s14 and s140 to s149, eleven in all. The second number in the count is that of
    // the matches, not of all 150 sessions, and s140 to s149 show that the search reaches past the
    // first hundred.
    store->next.sessions.search = u"s14"_s;
    store->publish();
    EXPECT_EQ(model.countText(), u"11 / 11 项动态"_s);
}

TEST_F(SessionWorkspaceModelTest, CodexLimitNoteOnlyOutsideDemoMode)
{
    fill(1);
    store->next.sessions.codexHasMoreThreads = true;
    model.setStore(store.get());
    EXPECT_TRUE(model.showsCodexLimit());
    // codexHasMoreThreads stays true, so it is demo mode alone that hides the note.
    store->next.sessions.showingDemoData = true;
    store->publish();
    EXPECT_FALSE(model.showsCodexLimit());
}

TEST_F(SessionWorkspaceModelTest, EmptyStatesSayWhatIsMissing)
{
    model.setStore(store.get());
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.countText(), u"0 / 0 项动态"_s);
    EXPECT_EQ(model.emptyTitle(), u"还没有动态"_s);
    EXPECT_EQ(model.emptyDetail(), u"连接来源后，在这里看看进展"_s);
    EXPECT_TRUE(model.showsConnectButton());
    model.connectAgents();
    EXPECT_EQ(store->calls, (QList<WorkbenchCall>{{WorkbenchIntent::showConnections}}));

    // Sessions now exist but the search hides them all. The text must blame the search, and
    // connecting more agents is no longer offered.
    fill(2);
    store->next.sessions.search = u"nothing like it"_s;
    store->publish();
    EXPECT_EQ(model.emptyTitle(), u"没有匹配的动态"_s);
    EXPECT_EQ(model.emptyDetail(), u"试试其他关键词或筛选条件"_s);
    EXPECT_FALSE(model.showsConnectButton());
}

TEST_F(SessionWorkspaceModelTest, ToggleSelectsAndExpandsOneRowAtATime)
{
    fill(3);
    model.setStore(store.get());
    model.toggle(u"s1"_s);
    EXPECT_EQ(store->next.sessions.selectedSessionID, u"s1"_s);
    EXPECT_EQ(model.expandedSessionID(), u"s1"_s);
    // Opening s2 closes s1, because a single expanded id is kept rather than a flag for each row.
    model.toggle(u"s2"_s);
    EXPECT_EQ(model.expandedSessionID(), u"s2"_s);
    EXPECT_FALSE(model.data(model.index(1), SessionWorkspaceModel::ExpandedRole).toBool());
    // A second press on the same row collapses it but leaves it selected.
    model.toggle(u"s2"_s);
    EXPECT_FALSE(model.expandedSessionID());
    EXPECT_EQ(store->next.sessions.selectedSessionID, u"s2"_s);
    EXPECT_TRUE(model.data(model.index(2), SessionWorkspaceModel::SelectedRole).toBool());
}

TEST_F(SessionWorkspaceModelTest, SelectionElsewhereRevealsWithoutExpanding)
{
    fill(150);
    model.setStore(store.get());
    // The spy is attached after setStore(), so only the selection made below is counted.
    QSignalSpy reveal(&model, &SessionWorkspaceModel::revealRequested);
    store->setSelectedSessionID(u"s40"_s);
    ASSERT_EQ(reveal.count(), 1);
    // The signal carries the row number, which for s40 is 40.
    EXPECT_EQ(reveal.at(0).at(0).toInt(), 40);
    EXPECT_FALSE(model.expandedSessionID());

    // Beyond the shown rows, or not listed at all: nothing moves.
    store->setSelectedSessionID(u"s120"_s);
    store->setSelectedSessionID(u"gone"_s);
    EXPECT_EQ(reveal.count(), 1);
}

// The store decides a session's phase; the row shows it as published, whatever the live activity
// or the clock say.
TEST_F(SessionWorkspaceModelTest, RowShowsThePhaseTheStorePublished)
{
    store->next.sessions.sessions = {
        makeSession(u"codex-a"_s, AgentProvider::codex, SessionPhase::running),
        makeSession(u"codex-b"_s, AgentProvider::codex, SessionPhase::waitingForUser)};
    // The live task claims that the turn has ended while the session is published as running, so
    // the row can only satisfy the test by taking the session's phase.
    store->next.sessions.liveTasks.insert(u"codex-a"_s, taskAt(store->clock, SessionPhase::turnEnded));
    model.setStore(store.get());
    EXPECT_EQ(role(0, SessionWorkspaceModel::PhaseRole), u"running"_s);
    EXPECT_EQ(role(1, SessionWorkspaceModel::PhaseRole), u"waitingForUser"_s);

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Ten minutes pass without a publish: the time text moves on, the phase must not.
    store->clock += 10 * 60;
    model.refresh();
    EXPECT_EQ(role(0, SessionWorkspaceModel::PhaseRole), u"running"_s);

    store->next.sessions.sessions[0].phase = SessionPhase::turnEnded;
    store->publish();
    EXPECT_EQ(role(0, SessionWorkspaceModel::PhaseRole), u"turnEnded"_s);
    // One signal comes from the refresh, which aged the time text of row 0, and one from the
    // publish, which changed its phase. The second is the one checked.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).toModelIndex().row(), 0);
}

TEST_F(SessionWorkspaceModelTest, UnchangedRefreshAnnouncesNothing)
{
    fill(100);
    // Activity three hours back keeps the time text steady: five seconds later it still reads as
    // three hours, so no row differs. A recent activity could cross into the next step of the
    // text.
    for (const AgentSession& session : store->next.sessions.sessions)
        store->next.sessions.liveTasks.insert(session.id, taskAt(store->clock - 3 * 3600));
    model.setStore(store.get());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    store->clock += 5;
    model.refresh();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(SessionWorkspaceModelTest, CollapsedRowChangesOnlyForItsLastActivity)
{
    fill(2);
    store->next.sessions.liveTasks.insert(u"s0"_s, taskAt(store->clock - 7200));
    model.setStore(store.get());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Neither the evidence text nor the observation time is shown on a collapsed row, so
    // publishing them must stay silent.
    store->next.sessions.liveTasks[u"s0"_s].evidenceLabel = u"another witness"_s;
    *store->next.sessions.liveTasks[u"s0"_s].observedAt += 1;
    store->publish();
    EXPECT_EQ(changes.count(), 0);

    // Moving the last activity by 100 seconds is enough, and only row 0 is announced, not the
    // whole list.
    store->next.sessions.liveTasks[u"s0"_s].lastActivityAt = store->clock - 7100;
    store->publish();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 0);
}

TEST_F(SessionWorkspaceModelTest, AnimatesOnlyWhenAllowed)
{
    model.setStore(store.get());
    EXPECT_EQ(model.animationDuration(), 160);
    model.setReduceMotion(true);
    EXPECT_EQ(model.animationDuration(), 0);
    // Reduced motion is switched off again, so the second zero can only come from the store's
    // animation setting.
    model.setReduceMotion(false);
    store->next.settings.animations = false;
    store->publish();
    EXPECT_EQ(model.animationDuration(), 0);
}

TEST_F(SessionWorkspaceModelTest, FilterAndSearchAreTheStores)
{
    fill(1);
    model.setStore(store.get());
    model.selectFilter(u"进行中"_s);
    // The English name leaves the filter at its Chinese value, which is what the store keeps.
    model.selectFilter(u"In progress"_s);
    EXPECT_EQ(store->next.sessions.filter, u"进行中"_s);
    EXPECT_EQ(model.filter(), u"进行中"_s);
    // The blank is stored untrimmed and counts as a real search: it matches nothing here, so the
    // one session disappears.
    model.setSearch(u" "_s);
    EXPECT_EQ(store->next.sessions.search, u" "_s);
    EXPECT_EQ(model.rowCount(), 0);
    model.clearSearch();
    EXPECT_TRUE(store->next.sessions.search.isEmpty());
}

TEST_F(SessionWorkspaceModelTest, TitlesStayAsWritten)
{
    const QString markup = u"<b>x</b>"_s;
    // Long enough to expose any shortening in the model; the title must come back whole.
    const QString longTitle(10000, u'长');
    store->next.sessions.sessions = {makeSession(markup), makeSession(longTitle)};
    model.setStore(store.get());
    EXPECT_EQ(role(0, SessionWorkspaceModel::TitleRole), markup);
    EXPECT_EQ(role(1, SessionWorkspaceModel::TitleRole), longTitle);
}

TEST_F(SessionWorkspaceModelTest, TimeTextAndTooltipFromLiveActivityElseTheLastUpdate)
{
    fill(3);
    // Live activity wins over the session's own update time.
    store->next.sessions.sessions[0].updatedAt = store->clock - 7200;
    store->next.sessions.liveTasks.insert(u"s0"_s, taskAt(store->clock - 120));
    // An update time at the start of 1970 counts as none, and with no live activity to use
    // instead, both the text and the tooltip stay empty.
    store->next.sessions.sessions[1].updatedAt = -unixEpochToReferenceSeconds;
    store->next.sessions.sessions[2].updatedAt = store->clock - 3 * 3600;
    model.setStore(store.get());
    // 120 seconds since the live activity give two minutes; the update time of 7200 seconds ago
    // would have given hours.
    EXPECT_EQ(role(0, SessionWorkspaceModel::TimeTextRole), u"2 分钟前"_s);
    EXPECT_TRUE(role(0, SessionWorkspaceModel::TimeTooltipRole).startsWith(u"最近活动于 "_s));
    EXPECT_TRUE(role(1, SessionWorkspaceModel::TimeTextRole).isEmpty());
    EXPECT_TRUE(role(1, SessionWorkspaceModel::TimeTooltipRole).isEmpty());
    EXPECT_EQ(role(2, SessionWorkspaceModel::TimeTextRole), u"3 小时前"_s);
    EXPECT_TRUE(role(2, SessionWorkspaceModel::TimeTooltipRole).startsWith(u"最近活动于 "_s));
}

TEST_F(SessionWorkspaceModelTest, ProjectBesideTheTitleUnlessTheTitleNamesIt)
{
    struct Case
    {
        QString title;
        QString project;
        QString shown;
    };
    // The project is left out when the title already contains it or when it is blank, and
    // otherwise shown without its outer spaces.
    const Case cases[] = {
        {u"Fix the build"_s, u"shop-api"_s, u"shop-api"_s},
        {u"shop-api · 7e91c0d4"_s, u"shop-api"_s, QString()},
        {u"Fix the build"_s, u"  "_s, QString()},
        {u"Fix the build"_s, u" shop-api "_s, u"shop-api"_s},
    };
    for (const Case& testCase : cases) {
        AgentSession session = makeSession(u"a"_s);
        session.title = testCase.title;
        session.projectName = testCase.project;
        store->next.sessions.sessions = {session};
        // Detaching the store and attaching it again makes the model read the new session without
        // a publish.
        model.setStore(nullptr);
        model.setStore(store.get());
        EXPECT_EQ(role(0, SessionWorkspaceModel::ProjectRole), testCase.shown)
            << testCase.title.toStdString();
    }
}

// A log imported from a file may be listed beside the source's own reading of it, with the
// same title: the copy says what it is, as an example does.
TEST_F(SessionWorkspaceModelTest, TheMarkerSaysWhichRowIsAnImportedCopyOrAnExample)
{
    AgentSession read = makeSession(u"claude-directory:s"_s, AgentProvider::claude);
    // A copy, so the title is the same as in the row read from the source. Id and evidence are all
    // that differ, and the marker is what tells the two apart.
    AgentSession imported = read;
    imported.id = u"import:claude:s"_s;
    imported.evidence = EvidenceKind::imported;
    AgentSession example = makeSession(u"demo-video"_s, AgentProvider::claude);
    example.isDemo = true;
    example.evidence = EvidenceKind::agentReported;
    store->next.sessions.sessions = {read, imported, example};
    model.setStore(store.get());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(role(0, SessionWorkspaceModel::MarkerRole), QString());
    EXPECT_EQ(role(1, SessionWorkspaceModel::MarkerRole), u"已导入"_s);
    EXPECT_EQ(role(2, SessionWorkspaceModel::MarkerRole), u"示例"_s);
}

TEST_F(SessionWorkspaceModelTest, DemoFixturesKeepTheirOwnPhases)
{
    // The fake store is replaced before the model is attached, so the model never holds a pointer
    // to the one just destroyed.
    store.reset(FakeWorkbenchStore::demo(800'000'000));
    model.setStore(store.get());
    // Stops the test if the counts differ, since the loop uses the row number as an index into the
    // store's sessions.
    ASSERT_EQ(model.rowCount(), store->next.sessions.sessions.size());
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(role(row, SessionWorkspaceModel::PhaseRole),
                  QString::fromLatin1(rawValue(store->next.sessions.sessions.at(row).phase)));
}

} // namespace
} // namespace ferrolune::test::sessionWorkspaceModelTest
