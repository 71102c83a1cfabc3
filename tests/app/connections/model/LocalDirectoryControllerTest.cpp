/*
 * Runs a real LocalDirectoryController over a temporary home and data directory, a scripted read
 * source and a clock that moves only when a test moves it. A test scripts an answer, connects an
 * agent or asks for a refresh, and waits through the changed signal until the read has ended. It
 * then checks the agent's state, how often the source was read, how many changes were announced,
 * and what the archive in the data directory holds. Reads run on a worker and their results arrive
 * through the event loop, so a test has to process events before it may conclude that nothing
 * happened.
 */
#include "app/connections/LocalDirectoryController.h"

#include "core/connections/LocalDirectoryArchive.h"
#include "tests/app/connections/model/ScriptedReadSource.h"
#include "tests/core/connections/DirectorySessionFixture.h"
#include "testsupport/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ferrolune::localDirectoryControllerTest {
using namespace Qt::StringLiterals;

namespace {

using test::directorySession;
using Case = LocalDirectoryError::Case;

// Makes the one QCoreApplication the signal spies need for their waits. It is created by the first
// test to come here, found again by instance() in later ones, and left alive until the process
// ends.
void application()
{
    // QCoreApplication keeps a reference to argc and the argv pointer, so all three have to
    // outlive this call.
    static int argc = 1;
    static char name[] = "connections_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// The fixed read time of 100 is what tests look for in lastReadAt. A `skipped` above 0 makes the
// read a partial one, which the controller retries on the next tick.
LocalDirectorySnapshot snapshotOf(QList<AgentSession> sessions, int skipped = 0)
{
    LocalDirectorySnapshot snapshot;
    snapshot.sessions = std::move(sessions);
    snapshot.skippedFiles = skipped;
    snapshot.readAt = 100;
    return snapshot;
}

class LocalDirectoryControllerTest : public ::testing::Test
{
protected:
    LocalDirectoryControllerTest() { application(); }

    // Each call works over the same data directory, home and source, so a second controller finds
    // what the first one saved, as after a restart. The clock callback holds `this`: a controller
    // must not outlive the fixture.
    std::unique_ptr<LocalDirectoryController> make()
    {
        return std::make_unique<LocalDirectoryController>(
            data, source, AgentInstallationScanner(home, QStringList{}, QStringList{}, {{u"HOME"_s, home}}),
            [this] { return uptime.load(); });
    }

    // Waits for changes until `done` holds.
    static void waitFor(LocalDirectoryController& controller, const std::function<bool()>& done)
    {
        // The limit of 10000 ms is for each change, not for the whole wait. A failed ASSERT leaves
        // only this helper, so the calling test still runs its own checks afterwards.
        QSignalSpy spy(&controller, &LocalDirectoryControllerInterface::changed);
        while (!done())
            ASSERT_TRUE(spy.wait(10000));
    }
    static bool idle(const LocalDirectoryController& controller, const AgentProvider& provider)
    {
        return !controller.states().value(provider).refreshing;
    }
    // Connects `provider` and waits for its first read.
    void connectAndRead(LocalDirectoryController& controller, const AgentProvider& provider)
    {
        // This relies on setEnabled marking the agent as refreshing before it returns. Otherwise
        // idle() would hold at once and the wait would end before the read.
        controller.setEnabled(true, provider);
        waitFor(controller, [&] { return idle(controller, provider); });
    }

    // Declared first because the paths and the source below are built from it, in this order; it
    // is also destroyed after them.
    test::TemporaryDirectory directory;
    QString home = QString::fromStdString(directory.file("home"));
    QString data = QString::fromStdString(directory.file("data"));
    QString watched = QString::fromStdString(directory.file("watched"));
    // Creates the watched directory before any controller looks at it: a tick can be skipped as
    // unchanged only when the directory exists. The data directory is not created here, so a test
    // that writes an archive by hand has to make it.
    std::shared_ptr<test::ScriptedReadSource> source = [this] {
        QDir().mkpath(watched);
        QDir().mkpath(home);
        return std::make_shared<test::ScriptedReadSource>(watched);
    }();
    // Atomic, so that the controller may ask for the time on another thread than the one that
    // moves it.
    std::atomic<double> uptime = 1000;
};

// The inner scope destroys the first controller before the second is made, so the second can know
// the session only from the archive. It is never configured and reads nothing: enabled, the
// session and read time 100 come back, while connected stays false until a read succeeds in this
// run.
TEST_F(LocalDirectoryControllerTest, ConnectedSessionsShowAtOnceAfterARestart)
{
    source->answer(AgentProvider::claude, snapshotOf({directorySession(u"a"_s, 5)}));
    {
        const auto controller = make();
        EXPECT_TRUE(controller->states().isEmpty());
        controller->configure(true);
        connectAndRead(*controller, AgentProvider::claude);
        EXPECT_TRUE(controller->states().value(AgentProvider::claude).connected);
    }
    const auto restarted = make();
    const LocalDirectoryState state = restarted->states().value(AgentProvider::claude);
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.connected);
    EXPECT_EQ(state.lastReadAt, 100);
    ASSERT_EQ(restarted->sessions().size(), 1);
    EXPECT_EQ(restarted->sessions().front().title, u"a"_s);
}

// Both ways to end a read are tried: the read is caught midway, ended, and a new one asked for
// before the first returns. The late result of the first must not pass for that of the second.
TEST_F(LocalDirectoryControllerTest, AReadEndedByDisconnectOrDeactivationIsDropped)
{
    for (const bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate ? "configure(false)" : "disconnect");
        // Drops the archive of the previous round, which would otherwise start this controller
        // with the agent already connected.
        QDir(data).removeRecursively();
        const auto controller = make();
        controller->configure(true);
        source->answer(AgentProvider::claude, snapshotOf({directorySession(u"late"_s, 5)}));
        source->hold(AgentProvider::claude);
        // The source counts over both rounds. The first waits for reads 1 and 2, the second starts
        // from 2 and waits for 3 and 4.
        const int before = source->reads(AgentProvider::claude);
        controller->setEnabled(true, AgentProvider::claude);
        source->awaitReads(AgentProvider::claude, before + 1);
        if (deactivate)
            controller->configure(false);
        else
            controller->setEnabled(false, AgentProvider::claude);
        EXPECT_FALSE(controller->states().value(AgentProvider::claude).refreshing);
        // The next read starts once the worker has handed back the first one's result.
        if (deactivate)
            controller->configure(true);
        else
            controller->setEnabled(true, AgentProvider::claude);
        // The first read took its ticket before this release and goes on; the second begins after
        // it, takes the new count as its ticket and stays held.
        source->releaseBegun(AgentProvider::claude);
        source->awaitReads(AgentProvider::claude, before + 2);
        // Delivers the first read's result, if it is still queued, so that the checks below see
        // what the controller did with it.
        QCoreApplication::processEvents();
        const LocalDirectoryState claude = controller->states().value(AgentProvider::claude);
        EXPECT_TRUE(claude.sessions.isEmpty());
        EXPECT_FALSE(claude.connected);
        // This is the second read, still held. Had the first result been taken, the session would
        // be listed by now.
        EXPECT_TRUE(claude.refreshing);
        source->release(AgentProvider::claude);
        waitFor(*controller, [&] { return idle(*controller, AgentProvider::claude); });
        EXPECT_EQ(controller->states().value(AgentProvider::claude).sessions.size(), 1);
    }
}

// Three agents are told apart: one whose read was complete, one with a skipped file, and one read
// by force to mark the end of the queue.
TEST_F(LocalDirectoryControllerTest, UnchangedTickReadsNothingAndPartialReadsAreRetried)
{
    const auto controller = make();
    controller->configure(true);
    source->answer(AgentProvider::claude, snapshotOf({directorySession(u"a"_s, 5)}));
    source->answer(AgentProvider::qwenCode, snapshotOf({}));
    source->answer(AgentProvider::kimiCode,
                   snapshotOf({directorySession(u"k"_s, 5, AgentProvider::kimiCode)}, 1));
    for (const AgentProvider& provider :
         {AgentProvider::claude, AgentProvider::qwenCode, AgentProvider::kimiCode})
        connectAndRead(*controller, provider);
    const int claudeReads = source->reads(AgentProvider::claude);
    const int qwenReads = source->reads(AgentProvider::qwenCode);
    const int kimiReads = source->reads(AgentProvider::kimiCode);

    // Within the fallback interval an unchanged tick reads nothing and says nothing; the
    // partial read goes again, and finding the same says nothing either. A forced read queued
    // last tells when the worker got past both.
    uptime = uptime + 599;
    // Set up after the connecting reads, so their changes are not counted.
    QSignalSpy changes(controller.get(), &LocalDirectoryControllerInterface::changed);
    controller->refresh(AgentProvider::claude, false);
    controller->refresh(AgentProvider::kimiCode, false);
    controller->refresh(AgentProvider::qwenCode, true);
    // Both conditions are needed: the count rises as soon as the forced read begins, and only idle
    // tells that its result has arrived.
    waitFor(*controller, [&] {
        return source->reads(AgentProvider::qwenCode) > qwenReads &&
               idle(*controller, AgentProvider::qwenCode);
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(source->reads(AgentProvider::claude), claudeReads);
    EXPECT_EQ(source->reads(AgentProvider::kimiCode), kimiReads + 1);
    // Qwen Code's start and end.
    EXPECT_EQ(changes.count(), 2);

    // Past it the complete read is due again.
    uptime = uptime + 2;
    // The clock stands at 1601 now, 601 past the connecting read at 1000; at 1599 the same call
    // read nothing.
    controller->refresh(AgentProvider::claude, false);
    source->awaitReads(AgentProvider::claude, claudeReads + 1);
}

// A periodic read is announced, and its result saved, only when it changes what the agent's
// card or the session list shows; its read time alone is no change.
TEST_F(LocalDirectoryControllerTest, APeriodicReadIsAnnouncedOnlyWhenItChangesSomething)
{
    // A step sets either an answer or a failure. The steps of a case build on each other, since
    // the controller and the source's script carry over.
    struct Step
    {
        std::optional<LocalDirectorySnapshot> answer;
        std::optional<Case> failure;
        bool announced;
    };
    // Moves the read time from 100 to 200 and leaves the rest, so "the same sessions" differs from
    // what is held by nothing else.
    const auto later = [](LocalDirectorySnapshot snapshot) {
        snapshot.readAt = 200;
        return snapshot;
    };
    const LocalDirectorySnapshot held = snapshotOf({directorySession(u"a"_s, 5)});
    // The last case shows that an error counts as a change when it appears and when it goes away,
    // but not when it repeats.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the same sessions", {{later(held), {}, false}}},
        {"a new session",
         {{later(snapshotOf({directorySession(u"a"_s, 5), directorySession(u"b"_s, 6)})), {}, true}}},
        {"a session moved on", {{later(snapshotOf({directorySession(u"a"_s, 6)})), {}, true}}},
        {"a skipped file", {{later(snapshotOf({directorySession(u"a"_s, 5)}, 1)), {}, true}}},
        {"a failure, again, then the same sessions",
         {{{}, Case::accessDenied, true}, {{}, Case::accessDenied, false}, {later(held), {}, true}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QDir(data).removeRecursively();
        const auto controller = make();
        controller->configure(true);
        source->answer(AgentProvider::claude, held);
        source->answer(AgentProvider::qwenCode, snapshotOf({}));
        connectAndRead(*controller, AgentProvider::claude);
        connectAndRead(*controller, AgentProvider::qwenCode);
        const QString archive = data + u"/directory-agent-connections.json"_s;
        for (const Step& step : test.steps) {
            // State and archive bytes are taken before the step, to be compared once the read is
            // through.
            LocalDirectoryState before = controller->states().value(AgentProvider::claude);
            const std::string saved = test::readFile(archive.toStdString());
            if (step.answer)
                source->answer(AgentProvider::claude, *step.answer);
            if (step.failure)
                source->fail(AgentProvider::claude, *step.failure);
            // Past the fallback interval: the periodic read is due.
            uptime = uptime + 601;
            QSignalSpy changes(controller.get(), &LocalDirectoryControllerInterface::changed);
            const int reads = source->reads(AgentProvider::claude);
            controller->refresh(AgentProvider::claude, false);
            // Queued behind the periodic read, so its end tells that the periodic read is through
            // even when that one announces nothing.
            controller->refresh(AgentProvider::qwenCode, true);
            waitFor(*controller,
                    [&] { return changes.count() >= 2 && idle(*controller, AgentProvider::qwenCode); });
            // Lets a change that should not have come still arrive and be counted.
            QCoreApplication::processEvents();
            EXPECT_EQ(source->reads(AgentProvider::claude), reads + 1);
            // Qwen Code's start and end, and Claude Code's read when it changed something.
            EXPECT_EQ(changes.count(), step.announced ? 3 : 2);
            const LocalDirectoryState after = controller->states().value(AgentProvider::claude);
            if (step.announced) {
                EXPECT_NE(after, before);
                continue;
            }
            // Equal as a whole: the state keeps read time 100 although the source answered with
            // 200.
            EXPECT_EQ(after, before);
            EXPECT_EQ(test::readFile(archive.toStdString()), saved);
        }
    }
}

// Three failures in a row on one controller: a read, the save after a good read, and the save of a
// disconnect. None of them may lose the session shown first.
TEST_F(LocalDirectoryControllerTest, FailedSaveOrReadKeepsTheSessions)
{
    const auto controller = make();
    controller->configure(true);
    source->answer(AgentProvider::claude, snapshotOf({directorySession(u"a"_s, 5)}));
    connectAndRead(*controller, AgentProvider::claude);

    source->fail(AgentProvider::claude, Case::accessDenied);
    controller->refresh(AgentProvider::claude, true);
    waitFor(*controller, [&] { return idle(*controller, AgentProvider::claude); });
    LocalDirectoryState state = controller->states().value(AgentProvider::claude);
    EXPECT_EQ(state.error->reason(), Case::accessDenied);
    EXPECT_FALSE(state.connected);
    EXPECT_EQ(state.sessions.size(), 1);

    // A directory where the archive was: every replacement of it fails.
    const QString archive = data + u"/directory-agent-connections.json"_s;
    QFile::remove(archive);
    QDir().mkpath(archive);
    source->answer(AgentProvider::claude,
                   snapshotOf({directorySession(u"b"_s, 6), directorySession(u"c"_s, 7)}));
    controller->refresh(AgentProvider::claude, true);
    waitFor(*controller, [&] { return idle(*controller, AgentProvider::claude); });
    state = controller->states().value(AgentProvider::claude);
    EXPECT_TRUE(state.error);
    EXPECT_FALSE(state.connected);
    // The read itself found b and c, but a result that cannot be saved is not shown either, so the
    // list still holds a.
    ASSERT_EQ(state.sessions.size(), 1);
    EXPECT_EQ(state.sessions.front().title, u"a"_s);

    // A disconnect that cannot be saved says so, and reads have stopped.
    controller->setEnabled(false, AgentProvider::claude);
    state = controller->states().value(AgentProvider::claude);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.unsaved, false);
    EXPECT_TRUE(state.error);
}

// The archive has to be in place before make(), as a controller loads it when constructed. While
// it is refused, neither connecting nor disconnecting may start a read or touch the file, whose
// bytes are compared at the end.
TEST_F(LocalDirectoryControllerTest, BlockedArchiveIsNeverWritten)
{
    QDir().mkpath(data);
    const std::string path = (data + u"/directory-agent-connections.json"_s).toStdString();
    test::writeFile(path, R"({"schemaVersion":2,"providers":{}})");
    const auto controller = make();
    controller->configure(true);
    for (const bool enabled : {true, false}) {
        controller->setEnabled(enabled, AgentProvider::claude);
        const LocalDirectoryState state = controller->states().value(AgentProvider::claude);
        EXPECT_EQ(state.error->reason(), Case::invalidArchive);
        EXPECT_FALSE(state.refreshing);
    }
    // Nothing was asked of this agent: the error belongs to the archive and so shows on other
    // agents too.
    EXPECT_EQ(controller->states().value(AgentProvider::cursor).error->reason(), Case::invalidArchive);
    EXPECT_TRUE(controller->sessions().isEmpty());
    EXPECT_EQ(test::readFile(path), R"({"schemaVersion":2,"providers":{}})");
    EXPECT_EQ(source->reads(AgentProvider::claude), 0);
    EXPECT_TRUE(controller->diagnosticReport().contains(u"claude: "_s));
}

// A request for an agent the controller does not handle is ignored altogether: no signal, no
// state, no archive file.
TEST_F(LocalDirectoryControllerTest, CodexIsNoDirectoryAgent)
{
    const auto controller = make();
    QSignalSpy changes(controller.get(), &LocalDirectoryControllerInterface::changed);
    controller->setEnabled(true, AgentProvider::codex);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(controller->states().isEmpty());
    EXPECT_FALSE(QFile::exists(data + u"/directory-agent-connections.json"_s));
}

TEST_F(LocalDirectoryControllerTest, ScanFindsInstallationsAndTheCheckNamesNoHomePath)
{
    QDir().mkpath(home + u"/.claude/projects"_s);
    const auto controller = make();
    controller->scan();
    // The scan is under way as soon as scan() returns, and a second call meanwhile must not
    // disturb it.
    EXPECT_TRUE(controller->scanning());
    controller->scan();
    waitFor(*controller, [&] { return !controller->scanning(); });
    EXPECT_TRUE(controller->installations().value(AgentProvider::claude).dataFound);
    // Only one agent's directory was created, so agents that were not found have entries as well.
    EXPECT_EQ(controller->installations().size(), 22);
    const QString report = controller->diagnosticReport();
    EXPECT_TRUE(report.contains(u"claude: detected=true"_s));
    EXPECT_FALSE(report.contains(home));
    // The temporary root is the parent of the home, data and watched paths, so this rules out each
    // of them in the report.
    EXPECT_FALSE(report.contains(QString::fromStdString(directory.path())));
}

} // namespace
} // namespace ferrolune::localDirectoryControllerTest
