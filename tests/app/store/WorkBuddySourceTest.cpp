/*
 * Checks how the store reads WorkBuddy sessions, keeps them in an archive file and reports them on
 * a connection card. Scripted readers answer from a shared script, which also counts the calls and
 * can hold a read open. The archive is normally written before `build`, because the store takes
 * its enabled flag and sessions from it at start. The tests then refresh, disconnect, stop
 * observation or advance the fake clock, and compare file, card and session list. The last test
 * reads a real SQLite database under a temporary home instead.
 */
#include "app/store/FerroluneStore.h"
#include "core/json/JsonText.h"
#include "core/sessions/workbuddy/WorkBuddyReadError.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QDir>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace ferrolune::test::workBuddySourceTest {
namespace {

using namespace Qt::StringLiterals;

// What the WorkBuddy readers of one store answer. A read waits for `release` while `hold` is
// set; a launch read can change the launch date under the loop's feet.
struct ReaderScript
{
    // One start gives one release; a repeating timer would also let go of reads that begin later.
    ReaderScript() { release.setSingleShot(true); }

    QList<AgentSession> sessions;
    std::optional<WorkBuddyReadErrorCase> failure;
    // Looked at when a read begins. Clearing it does not free a read that is already waiting; that
    // takes `release`.
    bool hold = false;
    QTimer release;
    int reads = 0;

    std::optional<Instant> launch;
    int launchQuestions = 0;
    WorkBuddyReadSnapshot activity;
    // When set, an activity read copies it into `launch` before it answers, so the date after the
    // read differs from the one it began with.
    std::optional<Instant> launchAfterActivityRead;
    int activityReads = 0;
};

QCoro::Task<QList<AgentSession>> scriptedRead(std::shared_ptr<ReaderScript> script)
{
    ++script->reads;
    // With `hold` off the coroutine never suspends and is finished when the call returns. That is
    // why many tests check the outcome directly, without running the event loop.
    if (script->hold)
        co_await qCoro(&script->release, &QTimer::timeout);
    // Checked after the wait, so a held read ends with the failure set at the time of its release.
    if (script->failure)
        throw WorkBuddyReadError(*script->failure);
    // A copy: the task's promise moves from what it is given.
    co_return QList<AgentSession>(script->sessions);
}

QCoro::Task<WorkBuddyReadSnapshot> scriptedActivity(std::shared_ptr<ReaderScript> script)
{
    ++script->activityReads;
    if (script->launchAfterActivityRead)
        script->launch = script->launchAfterActivityRead;
    co_return WorkBuddyReadSnapshot(script->activity);
}

AgentSession workBuddySession(const QString& name, Instant updatedAt)
{
    return makeSession(u"workbuddy-local:"_s + name, updatedAt, AgentProvider::workBuddy,
                       SessionPhase::unknown);
}

class WorkBuddySourceTest : public ::testing::Test
{
protected:
    WorkBuddySourceTest()
    {
        // The lambda is not a coroutine itself. It passes the script by value, and that copy lives
        // in the read's own frame, so a suspended read does not depend on the lambda or on the
        // fixture.
        fakes.services().workBuddyReader = [script = script] { return scriptedRead(script); };
        fakes.services().workBuddyApplicationLaunch = [script = script] {
            ++script->launchQuestions;
            return script->launch;
        };
    }

    // Called before `build` by the test that wants live reads. Without this reader the store does
    // not even ask for the launch date.
    void withActivityReader()
    {
        fakes.services().workBuddyActivityReader = [script = script](Instant) {
            return scriptedActivity(script);
        };
    }

    // The archive file as the store finds it at start.
    void storeArchive(bool enabled, QList<AgentSession> sessions, std::optional<Instant> lastReadAt)
    {
        LocalAgentArchive archive;
        archive.enabled = enabled;
        archive.sessions = std::move(sessions);
        archive.lastReadAt = lastReadAt;
        archive.save(archiveFile());
    }

    QString archiveFile() const
    {
        return QString::fromStdString(directory.file("local-agent-connections.json"));
    }
    std::string archiveBytes() const { return readFile(directory.file("local-agent-connections.json")); }
    LocalAgentConnection card() const
    {
        return fakes.store().localAgentConnections()->localConnection(AgentProvider::workBuddy, true);
    }
    WorkBuddySource& source() { return *fakes.store().workBuddySource(); }
    void finishRead()
    {
        // The spy shows only that the timer has fired. The settling afterwards lets the resumed
        // read finish and the store deal with its result.
        QSignalSpy fired(&script->release, &QTimer::timeout);
        script->release.start(0);
        fired.wait(1000);
        StoreOverFakes::settle();
    }

    std::shared_ptr<ReaderScript> script = std::make_shared<ReaderScript>();
    TemporaryDirectory directory;
    // Mutable, so that the const `card` helper can ask the store.
    mutable StoreOverFakes fakes{QString::fromStdString(directory.path())};
};

TEST_F(WorkBuddySourceTest, AnUnchangedBackgroundReadWritesNothing)
{
    // The reader answers with what the archive already holds, so the read made during `build`
    // finds nothing new. Even the read time stays at 500.
    script->sessions = {workBuddySession(u"a"_s, 10)};
    storeArchive(true, script->sessions, 500);
    const std::string before = archiveBytes();
    fakes.build();
    // Confirms that a read took place; otherwise unchanged bytes would say nothing.
    ASSERT_EQ(script->reads, 1);
    EXPECT_EQ(archiveBytes(), before);
    EXPECT_TRUE(card().isConnected);
    EXPECT_EQ(card().lastReadAt, 500.0);
    EXPECT_FALSE(fakes.store().sessionSources()->showingDemoData());
}

TEST_F(WorkBuddySourceTest, AForcedReadSavesANewReadTime)
{
    script->sessions = {workBuddySession(u"a"_s, 10)};
    storeArchive(true, script->sessions, 500);
    fakes.build();
    // The sessions are unchanged again, but a refresh asked for by hand counts as news: the stored
    // read time goes from 500 to 900.
    fakes.clock->setNow(900);
    fakes.store().localAgentConnections()->refreshLocalAgent(AgentProvider::workBuddy);
    EXPECT_EQ(LocalAgentArchive::load(archiveFile()).lastReadAt, 900.0);
    EXPECT_EQ(card().lastReadAt, 900.0);
}

TEST_F(WorkBuddySourceTest, ANeverReadArchiveIsSavedOnItsFirstReadEvenWhenEmpty)
{
    // The empty answer equals the empty archive, yet it is saved because there is no read time so
    // far. Afterwards an empty archive that was read can be told from one that was not.
    storeArchive(true, {}, std::nullopt);
    fakes.build();
    EXPECT_EQ(LocalAgentArchive::load(archiveFile()).lastReadAt, fakes.clock->now());
    EXPECT_TRUE(card().isConnected);
    EXPECT_EQ(card().sessionCount, 0);
    // A connected source ends demo mode even when it has no sessions.
    EXPECT_FALSE(fakes.store().sessionSources()->showingDemoData());
}

TEST_F(WorkBuddySourceTest, TheSameFailureLeavesTheCardAndAnotherReplacesIt)
{
    script->failure = WorkBuddyReadErrorCase::unavailable;
    storeArchive(true, {workBuddySession(u"kept"_s, 10)}, 500);
    const std::string before = archiveBytes();
    fakes.build();
    const QString unavailable = WorkBuddyReadError(WorkBuddyReadErrorCase::unavailable).message();
    EXPECT_EQ(card().error, unavailable);
    EXPECT_FALSE(card().isRefreshing);

    QSignalSpy changes(fakes.store().localAgentConnections(),
                       &LocalAgentConnections::localConnectionsChanged);
    source().refreshWorkBuddyDirectory(false);
    // The second read did run, so the missing signal below means that an equal error was
    // recognised, not that the refresh was skipped.
    EXPECT_EQ(script->reads, 2);
    EXPECT_EQ(changes.count(), 0);

    script->failure = WorkBuddyReadErrorCase::invalidDatabase;
    source().refreshWorkBuddyDirectory(false);
    EXPECT_EQ(card().error, WorkBuddyReadError(WorkBuddyReadErrorCase::invalidDatabase).message());
    // Failed reads change the card alone: the file keeps its bytes and the archived session stays
    // in the list.
    EXPECT_EQ(archiveBytes(), before);
    EXPECT_EQ(sessionIDs(fakes.store().sessionSources()->sessions()), QStringList{u"workbuddy-local:kept"_s});
}

TEST_F(WorkBuddySourceTest, DisconnectingDuringAReadDropsItsResult)
{
    script->hold = true;
    script->sessions = {workBuddySession(u"late"_s, 10)};
    // Connecting starts a read at once, and the script holds it open so that the disconnect below
    // falls in the middle.
    fakes.build().localAgentConnections()->connectLocalAgent(AgentProvider::workBuddy);
    ASSERT_EQ(script->reads, 1);
    EXPECT_TRUE(card().isRefreshing);

    fakes.store().localAgentConnections()->disconnectLocalAgent(AgentProvider::workBuddy);
    finishRead();
    EXPECT_TRUE(source().archive().sessions.isEmpty());
    EXPECT_FALSE(card().isConnected);
    EXPECT_FALSE(card().isRefreshing);
    EXPECT_FALSE(card().error);
    // The file is checked as well as the memory: a late answer must not bring a disconnected
    // source's sessions back at the next start.
    EXPECT_TRUE(LocalAgentArchive::load(archiveFile()).sessions.isEmpty());
}

// Whatever stops observing WorkBuddy drops the read in flight, and its card shows it stopped.
TEST_F(WorkBuddySourceTest, StoppingObservationDuringAReadShowsTheCardStopped)
{
    const struct
    {
        const char* name;
        std::function<void(ObservationLifecycle&)> stop;
    } cases[] = {
        {"sessions off",
         [](ObservationLifecycle& lifecycle) { lifecycle.configureObservation(false, true, 60); }},
        {"sleep", [](ObservationLifecycle& lifecycle) { lifecycle.handleSystemSleep(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory, script and store, so an earlier stop cannot affect the
        // next one.
        TemporaryDirectory data;
        auto held = std::make_shared<ReaderScript>();
        held->hold = true;
        held->sessions = {workBuddySession(u"late"_s, 10)};
        StoreOverFakes store(QString::fromStdString(data.path()));
        store.services().workBuddyReader = [held] { return scriptedRead(held); };
        store.build().localAgentConnections()->connectLocalAgent(AgentProvider::workBuddy);
        ASSERT_EQ(held->reads, 1);
        const auto card = [&] {
            return store.store().localAgentConnections()->localConnection(AgentProvider::workBuddy, true);
        };
        ASSERT_TRUE(card().isRefreshing);

        c.stop(*store.store().observationLifecycle());
        // Checked before the read is released: the card has to stop refreshing because of the stop
        // itself, not because the read came to an end.
        EXPECT_FALSE(card().isRefreshing);
        EXPECT_FALSE(card().isConnected);
        QSignalSpy fired(&held->release, &QTimer::timeout);
        held->release.start(0);
        fired.wait(1000);
        StoreOverFakes::settle();
        // The read has now answered with a session, and the archive must still be empty.
        EXPECT_TRUE(store.store().workBuddySource()->archive().sessions.isEmpty());
        EXPECT_FALSE(card().isConnected);
    }
}

TEST_F(WorkBuddySourceTest, AnUnforcedReadWaitsForTheRunningOneAndAForcedOneReplacesIt)
{
    script->hold = true;
    storeArchive(true, {}, std::nullopt);
    fakes.build();
    ASSERT_EQ(script->reads, 1);
    // A read is already running, so this request starts no second one and the count stays at 1.
    // The forced request below does not wait and raises it to 2.
    source().refreshWorkBuddyDirectory(false);
    EXPECT_EQ(script->reads, 1);
    source().refreshWorkBuddyDirectory(true);
    EXPECT_EQ(script->reads, 2);
    // One shot of the shared timer ends whatever reads are still waiting, so none is left
    // suspended when the fixture goes away.
    finishRead();
}

TEST_F(WorkBuddySourceTest, NothingIsReadWhileWorkBuddyIsNotObserved)
{
    // Each row breaks exactly one condition and keeps the other three in order, so a failure
    // points to the check that is missing.
    const struct
    {
        const char* name;
        bool blocked;
        bool enabled;
        bool sessionsObserved;
        bool suspended;
    } cases[] = {
        {"blocked", true, true, true, false},
        {"disabled", false, false, true, false},
        {"sessions off", false, true, false, false},
        {"suspended", false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory data;
        auto counted = std::make_shared<ReaderScript>();
        StoreOverFakes store(QString::fromStdString(data.path()));
        store.services().workBuddyReader = [counted] { return scriptedRead(counted); };
        // Installed so that zero launch questions cannot be explained by a missing activity
        // reader, which would silence the loop by itself.
        store.services().workBuddyActivityReader = [counted](Instant) { return scriptedActivity(counted); };
        store.services().workBuddyApplicationLaunch = [counted] {
            ++counted->launchQuestions;
            return std::optional<Instant>(100);
        };
        store.build();
        WorkBuddySource& workBuddy = *store.store().workBuddySource();
        LocalAgentArchive archive;
        archive.enabled = c.enabled;
        // Set after `build`, directly on the source, because the directory has no archive file.
        // The counters are not reset in between, so they cover the start of the store too.
        workBuddy.setArchive(archive);
        if (c.blocked)
            workBuddy.blockArchive();
        if (!c.sessionsObserved)
            store.store().observationLifecycle()->configureObservation(false, true, 60);
        if (c.suspended)
            store.store().observationLifecycle()->handleSystemSleep();
        // Even a forced refresh has to respect the four conditions.
        workBuddy.refreshWorkBuddyDirectory(true);
        workBuddy.observeWorkBuddyActivity();
        EXPECT_EQ(counted->reads, 0);
        EXPECT_EQ(counted->launchQuestions, 0);
    }
}

TEST_F(WorkBuddySourceTest, WithoutAnActivityReaderTheLoopNeverAsks)
{
    storeArchive(true, {}, 500);
    fakes.build();
    // The directory read does not depend on the activity reader and still happens once at start.
    EXPECT_EQ(script->reads, 1);
    EXPECT_EQ(script->launchQuestions, 0);
}

TEST_F(WorkBuddySourceTest, TheLiveReadFollowsTheRunningApplication)
{
    withActivityReader();
    const AgentSession archived = workBuddySession(u"archived"_s, 10);
    storeArchive(true, {archived}, 500);
    script->sessions = {archived};
    script->launch = 100;
    const AgentSession live = workBuddySession(u"live"_s, 20);
    script->activity.sessions = {live};
    script->activity.activities.insert(live.id, {u"running"_s, 20, 20.0, std::nullopt, 800000000, 100.0});
    fakes.build();
    SessionSources& sources = *fakes.store().sessionSources();
    ASSERT_EQ(script->activityReads, 1);
    // Live sessions take the place of the archived ones; the two lists are not merged.
    EXPECT_EQ(sessionIDs(sources.sessions()), QStringList{live.id});
    EXPECT_EQ(source().activities().size(), 1);

    // WorkBuddy quits: the archived sessions come back within one pass.
    script->launch.reset();
    // Three seconds are enough for one pass of the loop. It finds no launch date, so the activity
    // count stays at 1 and the live data is dropped.
    fakes.clock->advance(3);
    EXPECT_EQ(script->activityReads, 1);
    EXPECT_TRUE(source().activities().isEmpty());
    EXPECT_EQ(sessionIDs(sources.sessions()), QStringList{archived.id});

    // Restarted while a read ran: that read is not used.
    script->launch = 200;
    // The pass begins with launch date 200, and the read changes it to 300 before answering. The
    // dates no longer match, so the answer is discarded although the read was counted, and the
    // archived session stays.
    script->launchAfterActivityRead = 300;
    fakes.clock->advance(3);
    EXPECT_EQ(script->activityReads, 2);
    EXPECT_FALSE(source().liveSessions());
    EXPECT_EQ(sessionIDs(sources.sessions()), QStringList{archived.id});

    // From here the date stays at 300 before and after a read, so the next pass accepts its
    // answer.
    script->launchAfterActivityRead.reset();
    fakes.clock->advance(3);
    EXPECT_EQ(sessionIDs(sources.sessions()), QStringList{live.id});

    fakes.store().localAgentConnections()->disconnectLocalAgent(AgentProvider::workBuddy);
    EXPECT_FALSE(source().liveSessions());
    // Taken after the disconnect. Six more seconds would be time for two passes, so an unchanged
    // count shows that the loop has ended.
    const int asked = script->launchQuestions;
    fakes.clock->advance(6);
    EXPECT_EQ(script->launchQuestions, asked);
}

// The default readers, over a database the test makes where WorkBuddy keeps it.
TEST(WorkBuddyDatabaseTest, ConnectingReadsTheDatabaseUnderTheHome)
{
    TemporaryDirectory home;
    TemporaryDirectory data;
    const QByteArray previousHome = qgetenv("HOME");
    // Changed before the store is built, so the default reader looks below the temporary directory
    // and not in the real home.
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.file(".workbuddy"))));
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(home.file(".workbuddy/workbuddy.db").c_str(), &database), SQLITE_OK);
    // The table gets Unix time in milliseconds, hence the conversion from Instant and the factor
    // of 1000.
    const std::string updatedAt = std::to_string(static_cast<long long>(unixFromInstant(800000000) * 1000));
    // The insert leaves out `custom_title` and `deleted_at`, so both are NULL for this row.
    const std::string sql =
        "CREATE TABLE sessions(id TEXT, title TEXT, custom_title TEXT, cwd TEXT, updated_at, "
        "deleted_at); INSERT INTO sessions(id, title, cwd, updated_at) VALUES ('s1', 'Plan', "
        "'/work/app', " +
        updatedAt + ");";
    ASSERT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);

    {
        // The store lives in an inner block, so it is destroyed before HOME gets its previous
        // value back.
        StoreOverFakes fakes(QString::fromStdString(data.path()));
        // With no reader given, the store uses its own, which is what this test is about.
        fakes.services().workBuddyReader = nullptr;
        FerroluneStore& store = fakes.build();
        LocalAgentConnections& agents = *store.localAgentConnections();
        agents.connectLocalAgent(AgentProvider::workBuddy);
        QDeadlineTimer deadline(10000);
        // The real read takes an unknown time. Waiting in slices of 100 ms means that a change
        // arriving between the check and the new spy costs one slice at most, and the deadline
        // ends the loop after 10 seconds.
        while (!agents.localConnection(AgentProvider::workBuddy, true).isConnected &&
               !deadline.hasExpired()) {
            QSignalSpy changed(&agents, &LocalAgentConnections::localConnectionsChanged);
            changed.wait(100);
        }
        const LocalAgentConnection card = agents.localConnection(AgentProvider::workBuddy, true);
        EXPECT_TRUE(card.isConnected);
        EXPECT_EQ(card.sessionCount, 1);
        EXPECT_EQ(sessionIDs(store.sessionSources()->sessions()), QStringList{u"workbuddy-local:s1"_s});
        // The archive is loaded again from disk to show that the session was saved and not just
        // listed. Row s1 appears with the prefix `workbuddy-local:` in both places.
        EXPECT_EQ(sessionIDs(LocalAgentArchive::load(
                                 QString::fromStdString(data.file("local-agent-connections.json")))
                                 .sessions),
                  QStringList{u"workbuddy-local:s1"_s});
    }
    qputenv("HOME", previousHome);
}

} // namespace
} // namespace ferrolune::test::workBuddySourceTest
