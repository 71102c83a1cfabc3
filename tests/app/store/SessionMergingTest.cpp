/*
 * Checks how the store merges sessions and usage from its sources into the lists it shows. Fake
 * sources either hold their rows or publish them as a change, and the tests read the merged
 * result, the signals sent and the demo flag. Merged sessions run from newest to oldest, and a
 * hook's row can land on a row that a folder already lists. Search, filter and selection are then
 * tested on top of the merged list. Tests that start in demo mode build the store directly, while
 * the others go through realStore().
 */
#include "core/hooks/AgentHookSessionRow.h"
#include "core/json/JsonText.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace ferrolune::sessionMergingTest {
namespace {

using namespace Qt::StringLiterals;
using test::makeSession;
using test::sessionIDs;
using test::TemporaryDirectory;

class SessionMergingTest : public ::testing::Test
{
protected:
    // A store out of demo mode (the imported archive says so), with no sessions of its own.
    SessionSources& realStore(QList<AgentSession> imported = {})
    {
        // Set before build(), so that the store starts from this archive. A test that calls
        // fakes.build() itself gives no archive and starts with demo data.
        fakes.importedLoad->archive = ImportedSessionArchive{1, std::move(imported), false};
        return *fakes.build().sessionSources();
    }

    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
};

TEST_F(SessionMergingTest, EqualTimesKeepTheSourceOrderAndNothingIsDeduplicated)
{
    CodexConnectionArchive cached;
    cached.sessions = {
        makeSession(u"codex-live:00000000-0000-4000-8000-000000000002"_s, 50, AgentProvider::codex)};
    // Written before the store is built, since the store loads this cache itself. The load
    // finishes later, hence the wait before the list is read.
    test::writeFile(directory.file("codex-connection.json"), dumpJson(encodeJson(cached)));
    SessionSources& sources = realStore({makeSession(u"imported"_s, 50), makeSession(u"same"_s, 50)});
    LocalAgentArchive workBuddy;
    workBuddy.sessions = {makeSession(u"workbuddy"_s, 50, AgentProvider::workBuddy)};
    fakes.store().workBuddySource()->setArchive(workBuddy);
    // These rows are assigned, not published, so the fakes announce nothing; the merge has to read
    // them from its sources.
    fakes.officialHooks->rows = {makeSession(u"hook"_s, 50), makeSession(u"newest"_s, 90)};
    fakes.openCode->rows = {makeSession(u"opencode"_s, 50, AgentProvider::openCode),
                            makeSession(u"oldest"_s, 10)};
    fakes.directory->currentSessions = {makeSession(u"directory"_s, 50), makeSession(u"same"_s, 50)};

    ASSERT_TRUE(fakes.waitForCacheLoad());
    // 90 comes first and 10 last. The eight rows at 50 keep the order of their sources: Codex
    // cache, WorkBuddy, directory, hooks, OpenCode, imported. "same" appears twice, once from the
    // directory and once from the import.
    EXPECT_EQ(sessionIDs(sources.personalSessions()),
              (QStringList{u"newest"_s, cached.sessions.first().id, u"workbuddy"_s, u"directory"_s, u"same"_s,
                           u"hook"_s, u"opencode"_s, u"imported"_s, u"same"_s, u"oldest"_s}));
}

TEST_F(SessionMergingTest, LiveWorkBuddySessionsReplaceTheArchivedOnesAndMissingActivityIsUnknown)
{
    SessionSources& sources = realStore();
    WorkBuddySource& workBuddy = *fakes.store().workBuddySource();
    LocalAgentArchive archive;
    // Archived as running on purpose: with no activity known for it, the merged row must say
    // unknown and not repeat the stored phase.
    archive.sessions = {makeSession(u"archived"_s, 10, AgentProvider::workBuddy, SessionPhase::running)};
    workBuddy.setArchive(archive);
    EXPECT_EQ(sessionIDs(sources.personalSessions()), QStringList{u"archived"_s});
    EXPECT_EQ(sources.personalSessions().first().phase, SessionPhase::unknown);

    // An empty list and nullopt mean different things. An empty list is a live answer with no
    // sessions and hides the archive; nullopt means there is no live answer, so the archived row
    // returns.
    workBuddy.setLiveSessions(QList<AgentSession>{});
    EXPECT_TRUE(sources.personalSessions().isEmpty());
    workBuddy.setLiveSessions(std::nullopt);
    EXPECT_EQ(sessionIDs(sources.personalSessions()), QStringList{u"archived"_s});
}

TEST_F(SessionMergingTest, InDemoModeADirectoryChangeLeavesTheListAndAHookRowEndsIt)
{
    FerroluneStore& store = fakes.build();
    SessionSources& sources = *store.sessionSources();
    // A copy, so that the list after the directory change can be compared with the one before it.
    const QList<AgentSession> demo = sources.sessions();
    ASSERT_TRUE(sources.showingDemoData());

    fakes.directory->publish({makeSession(u"directory"_s, 10)});
    EXPECT_EQ(sources.sessions(), demo);
    EXPECT_TRUE(sources.showingDemoData());

    fakes.officialHooks->publish({makeSession(u"hook"_s, 20)});
    EXPECT_FALSE(sources.showingDemoData());
    // The directory row published during demo mode was held back, not lost: it appears once the
    // hook row ends demo mode, 20 before 10.
    EXPECT_EQ(sessionIDs(sources.sessions()), (QStringList{u"hook"_s, u"directory"_s}));
}

TEST_F(SessionMergingTest, AnUnchangedDirectoryMergeAnnouncesButPublishesNothing)
{
    SessionSources& sources = realStore();
    fakes.directory->publish({makeSession(u"directory"_s, 10)});
    ASSERT_EQ(sessionIDs(sources.sessions()), QStringList{u"directory"_s});

    // Both spies start after the first publish, so that one is not counted.
    QSignalSpy sessionsChanged(&sources, &SessionSources::sessionsChanged);
    QSignalSpy announced(&fakes.store(), &FerroluneStore::derivedStateChanged);
    // The same row again: the session list is equal and stays quiet, but the store still announces
    // derived state once.
    fakes.directory->publish({makeSession(u"directory"_s, 10)});
    EXPECT_EQ(sessionsChanged.count(), 0);
    EXPECT_EQ(announced.count(), 1);

    // Moving the time from 10 to 11 is enough to make the list differ.
    fakes.directory->publish({makeSession(u"directory"_s, 11)});
    EXPECT_EQ(sessionsChanged.count(), 1);
}

// One row per agent session: a hook's live phase lands on the row the agent's folder lists, and
// leaves it when the hook's session ends; a notification about the hook's row finds that row.
TEST_F(SessionMergingTest, AHooksRowLandsOnTheRowItsFolderLists)
{
    SessionSources& sources = realStore();
    // Upper case here, while the hook below reports the same id in lower case: the match must not
    // depend on case.
    const QString known = u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s;
    AgentSession folder =
        makeSession(u"local-directory:claude:0123"_s, 100, AgentProvider::claude, SessionPhase::unknown);
    folder.sourceSessionID = known;
    fakes.directory->publish({folder});
    // Rows are made by agentHookSessionRow, so their ids and fields have the form that function
    // gives a real observation.
    const auto hookRow = [](const std::string& source, SessionPhase phase, Instant at) {
        AgentHookSessionObservation observed;
        observed.id = "claude:" + source;
        observed.provider = AgentHookProvider::claude;
        observed.sourceSessionID = source;
        observed.phase = phase;
        observed.receivedAt = at;
        observed.expiresAt = at + 120;
        return agentHookSessionRow(observed);
    };
    const AgentSession landing = hookRow(known.toLower().toStdString(), SessionPhase::running, 200);
    const AgentSession alone =
        hookRow("7c9e6679-7425-40de-944b-e07fc1f90ae7", SessionPhase::waitingForUser, 150);
    fakes.officialHooks->publish({landing, alone});

    // The expected row is the folder's own, with its id kept; only the phase and the time come
    // from the hook.
    AgentSession live = folder;
    live.phase = SessionPhase::running;
    live.updatedAt = 200;
    EXPECT_EQ(sources.sessions(), (QList<AgentSession>{live, alone}));
    // The landed hook id has no row of its own and leads to the folder's row. A hook row that
    // stands alone leads to itself, and an id that was never published leads to nothing.
    EXPECT_EQ(sources.listedSessionID(landing.id), folder.id);
    EXPECT_EQ(sources.listedSessionID(alone.id), alone.id);
    EXPECT_EQ(sources.listedSessionID(u"official-hook:claude:gone"_s), std::nullopt);

    // Leaving the first row out stands for the end of its hook session. The folder's row falls
    // back to unknown at 100 and so now sorts behind the other row at 150.
    fakes.officialHooks->publish({alone});
    EXPECT_EQ(sources.sessions(), (QList<AgentSession>{alone, folder}));
}

TEST_F(SessionMergingTest, AccountSnapshotsEndDemoModeAndListAfterTheCodexEntry)
{
    FerroluneStore& store = fakes.build();
    UsageSnapshot workBuddy{AgentProvider::workBuddy, u"w"_s, {}, std::nullopt, {}, 10, false, std::nullopt};
    UsageSnapshot kimi{AgentProvider::kimiCode, u"k"_s, {}, std::nullopt, {}, 10, false, std::nullopt};
    UsageSnapshot hookKimi{AgentProvider::kimiCode, u"hook"_s, {}, std::nullopt, {}, 10, false, std::nullopt};
    // Set before the snapshots are published, so the usage built from that publish can include it.
    fakes.officialHooks->quota = hookKimi;

    fakes.accountUsage->publishSnapshots({workBuddy, kimi});

    EXPECT_FALSE(store.sessionSources()->showingDemoData());
    // Both Kimi Code snapshots stay, as entries are not merged by provider, and the one from the
    // hooks comes last.
    EXPECT_EQ(store.sessionSources()->usage(), (QList<UsageSnapshot>{workBuddy, kimi, hookKimi}));
}

TEST_F(SessionMergingTest, UsageObservationOffEmptiesUsageEvenInDemoMode)
{
    FerroluneStore& store = fakes.build();
    // Demo usage has to be there first, or the empty list below would prove nothing.
    ASSERT_FALSE(store.sessionSources()->usage().isEmpty());
    store.observationLifecycle()->configureObservation(true, false, 60);
    // Rebuilt explicitly, so the check does not rely on configureObservation() doing it.
    store.sessionSources()->rebuildUsage();
    EXPECT_TRUE(store.sessionSources()->usage().isEmpty());
    // Emptying the usage is not a reason to leave demo mode.
    EXPECT_TRUE(store.sessionSources()->showingDemoData());
}

TEST_F(SessionMergingTest, FiltersBySearchAndPhase)
{
    SessionSources& sources =
        realStore({makeSession(u"Alpha"_s, 60, AgentProvider::claude, SessionPhase::running),
                   makeSession(u"beta"_s, 50, AgentProvider::codex, SessionPhase::waitingForUser),
                   makeSession(u"gamma"_s, 40, AgentProvider::claude, SessionPhase::failed),
                   makeSession(u"delta"_s, 30, AgentProvider::claude, SessionPhase::turnEnded)});
    struct Case
    {
        QString search;
        QString filter;
        QStringList shown;
    };
    // The second filter takes sessions that wait for the user or have failed, the third only
    // running ones. "All" is not a known filter and matches nothing instead of falling back to
    // everything. Search ignores case and looks beyond the id: "FERROLUNE" is in none of these
    // ids, and the provider's name finds "beta". Search and filter must both match.
    const QList<Case> cases{
        {u""_s, u"全部"_s, {u"Alpha"_s, u"beta"_s, u"gamma"_s, u"delta"_s}},
        {u""_s, u"需关注"_s, {u"beta"_s, u"gamma"_s}},
        {u""_s, u"进行中"_s, {u"Alpha"_s}},
        {u""_s, u"All"_s, {}},
        {u"ALPHA"_s, u"全部"_s, {u"Alpha"_s}},
        {u"FERROLUNE"_s, u"需关注"_s, {u"beta"_s, u"gamma"_s}},
        {AgentProvider::codex.name(), u"全部"_s, {u"beta"_s}},
        {u"alpha ferrolune"_s, u"全部"_s, {u"Alpha"_s}},
    };
    for (const Case& c : cases) {
        // Both values are set in every round, so nothing carries over from the case before.
        sources.setSearch(c.search);
        sources.setSessionFilter(c.filter);
        EXPECT_EQ(sessionIDs(sources.filteredSessions()), c.shown)
            << c.search.toStdString() << " / " << c.filter.toStdString();
    }
}

TEST_F(SessionMergingTest, ASelectionThatIsNoLongerListedSelectsNothing)
{
    SessionSources& sources = realStore({makeSession(u"a"_s, 20), makeSession(u"b"_s, 10)});
    // Nothing was selected by the test; the store picked the first row of the list itself.
    ASSERT_EQ(sources.selectedSessionID(), u"a"_s);
    ASSERT_EQ(sources.selectedSession()->id, u"a"_s);
    sources.setSelectedSessionID(u"gone"_s);
    // The lookup does not fall back to the first row when the selected id is not listed.
    EXPECT_FALSE(sources.selectedSession());
}

TEST_F(SessionMergingTest, RefreshingVisibleDataResetsSearchFilterAndSelections)
{
    SessionSources& sources = realStore({makeSession(u"a"_s, 20), makeSession(u"b"_s, 10)});
    // Search, filter and selection are all moved off their defaults first, so that each reset
    // below is visible.
    sources.setSearch(u"b"_s);
    sources.setSessionFilter(u"进行中"_s);
    sources.setSelectedSessionID(u"b"_s);
    // Turned on before the refresh, which then has to fill the list with demo sessions; "b" is no
    // longer the selection afterwards.
    sources.setShowingDemoData(true);

    sources.refreshVisibleData();

    EXPECT_TRUE(sources.sessions().first().isDemo);
    EXPECT_EQ(sources.search(), QString());
    EXPECT_EQ(sources.sessionFilter(), u"全部"_s);
    EXPECT_EQ(sources.selectedSessionID(), sources.sessions().first().id);
    const ContinuityRecords& continuity = *fakes.store().continuityRecords();
    // The refresh also selects the first visible continuity record, not just the first session.
    EXPECT_EQ(continuity.selectedRecordID(), continuity.visibleRecords().first().id);
}

} // namespace
} // namespace ferrolune::sessionMergingTest
