/*
 * Exercises the event queue on real files: connection records in private/, events in events/, slot
 * locks in locks/ and drop counters in metrics/. A typical test puts files in place, calls one
 * queue operation, then checks both the name of the failure, empty for success, and the files left
 * behind. Locks held by a helper show what a caller gets when it cannot wait any longer, and how a
 * change made during the wait is noticed. The drop tests follow each count from a pending file or
 * a tally into drops.json, where none may be lost or counted twice.
 */
#include "hooksupport/AgentHookEventQueue.h"

#include "hooksupport/Uuid.h"
#include "testsupport/HookFailure.h"
#include "testsupport/HookRoot.h"
#include "testsupport/LockHolder.h"
#include "testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ferrolune::agentHookEventQueueTest {
namespace {

using test::failureOf;
using test::firstGeneration;
using test::secondGeneration;

// Uses lstat so that a symbolic link counts as an entry itself, even if its target is gone.
bool entryExists(const std::string& path)
{
    struct stat status
    {};
    return ::lstat(path.c_str(), &status) == 0;
}

class AgentHookEventQueueTest : public ::testing::Test
{
protected:
    // Both providers start out enabled with the same generation. Tests that need another provider
    // add it themselves, so that its missing directory or record can be tested as well.
    AgentHookEventQueueTest()
    {
        m_root.writeConnection("claude", true, firstGeneration);
        m_root.writeConnection("cursor", true, firstGeneration);
    }

    // The random receipt gives otherwise equal envelopes separate files. Without a sourceEventID
    // two of them are not treated as duplicates.
    AgentHookEnvelope envelope(std::string session, Instant receivedAt,
                               AgentHookProvider provider = AgentHookProvider::claude,
                               std::optional<std::string> sourceEventID = {}) const
    {
        AgentHookEnvelope result;
        result.provider = provider;
        result.generation = firstGeneration;
        result.receiptID = Uuid::random().text();
        result.receivedAt = receivedAt;
        result.kind = AgentHookEventKind::turnEnded;
        result.sessionID = std::move(session);
        result.sourceEventID = std::move(sourceEventID);
        return result;
    }

    // Puts a record into events/ the way a relay tool would have left it.
    void place(const AgentHookEnvelope& record) const
    {
        placeFile(record.receiptID + ".json", record.encode());
    }
    // The result of mkdir is ignored because events/ usually exists already after the first call.
    void placeFile(const std::string& name, const std::string& content) const
    {
        ::mkdir(m_root.file("events").c_str(), 0700);
        test::writeFile(m_root.file("events/" + name), content);
    }

    // Leaves out the queue's own lock and index so that the tests see just records and stray
    // files. Some tests compare the result with a sorted list, so the order of directoryEntries is
    // kept.
    std::vector<std::string> eventFiles() const
    {
        std::vector<std::string> names = test::directoryEntries(m_root.file("events"));
        std::erase(names, "queue.lock");
        std::erase(names, "records.index");
        return names;
    }

    static std::vector<std::string> sessions(const std::vector<AgentHookEnvelope>& envelopes)
    {
        std::vector<std::string> result;
        for (const AgentHookEnvelope& each : envelopes)
            result.push_back(each.sessionID.value_or("-"));
        return result;
    }

    // Runs `call` while another process holds events/queue.lock. Once the call has opened the
    // lock file (so it is past its first connection check and waiting), `meanwhile` runs and
    // the lock is let go.
    static std::string failureWhileWaiting(const std::string& lockFile, const std::function<void()>& call,
                                           const std::function<void()>& meanwhile)
    {
        // Kept on the heap so that the lock can be let go in the middle of the function, while the
        // caller is still waiting.
        auto holder = std::make_unique<test::LockHolder>(lockFile);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        // The watch is added after the holder has been made and before the thread starts, so the
        // open it reports is the caller's and cannot be missed.
        EXPECT_GE(::inotify_add_watch(watch, lockFile.c_str(), IN_OPEN), 0);
        std::string failure;
        std::thread caller([&] { failure = failureOf(call); });
        char buffer[4096];
        // Blocks until the caller opens the lock file, which needs no sleeping or guessing at
        // timing.
        EXPECT_GT(::read(watch, buffer, sizeof buffer), 0);
        meanwhile();
        holder.reset();
        // The thread writes `failure`, so it may not be read before the join.
        caller.join();
        ::close(watch);
        return failure;
    }

    test::TemporaryDirectory m_temporary;
    test::HookRoot m_root{m_temporary.path()};
    AgentHookEventQueue m_queue{m_root.path()};
    // Taken once per test, so offsets such as m_now - 301 are measured from the same instant that
    // is passed to the queue as the current time.
    const Instant m_now = currentInstant();
};

TEST_F(AgentHookEventQueueTest, ReadsOnlyValidConnectionRecords)
{
    struct Case
    {
        const char* content;
        const char* expected;
    };
    // Correct JSON with the right keys; the 4100 spaces before the closing brace make it too long,
    // and it is refused for that alone.
    const std::string padded = "{\"schemaVersion\":1,\"enabled\":true,\"generation\":\"" +
                               std::string(firstGeneration) + "\"" + std::string(4100, ' ') + "}";
    // An empty expectation means success. The last record shows what is tolerated: another key
    // order, a lower-case generation, an unknown key and a connection that is disabled.
    for (
        const Case& c :
        {Case{nullptr, "invalidState"}, Case{"not json", "invalidState"},
         Case{padded.c_str(), "invalidState"},
         Case{R"({"schemaVersion":2,"enabled":true,"generation":"6F9619FF-8B86-4011-B42D-00C04FC964FF"})",
              "invalidState"},
         Case{R"({"schemaVersion":1,"enabled":true,"generation":"not-a-uuid"})", "invalidState"},
         Case{R"({"schemaVersion":1,"generation":"6F9619FF-8B86-4011-B42D-00C04FC964FF"})", "invalidState"},
         Case{
             R"({"enabled":false,"generation":"6f9619ff-8b86-4011-b42d-00c04fc964ff","schemaVersion":1,"x":0})",
             ""}}) {
        SCOPED_TRACE(c.content ? c.content : "missing");
        ::unlink(m_root.file("private/qwen/connection.json").c_str());
        // The provider's directory has to exist for the "missing" case, since an absent file in a
        // present directory gives invalidState, while an absent directory gives unsafePath as for
        // kimi below.
        m_root.addProvider("qwen");
        if (c.content)
            test::writeFile(m_root.file("private/qwen/connection.json"), c.content);
        EXPECT_EQ(failureOf([&] { m_queue.connection(AgentHookProvider::qwen); }), c.expected);
    }
    EXPECT_EQ(failureOf([&] { m_queue.connection(AgentHookProvider::kimi); }), "unsafePath");
    // A root that does not exist is reported like a missing provider directory.
    EXPECT_EQ(failureOf([&] {
                  AgentHookEventQueue(m_temporary.file("absent")).connection(AgentHookProvider::claude);
              }),
              "unsafePath");
}

TEST_F(AgentHookEventQueueTest, ValidatesTheGenerationAsExactText)
{
    m_root.writeConnection("qoder", false, firstGeneration);
    std::string lowerCase = firstGeneration;
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(), ::tolower);
    struct Case
    {
        AgentHookProvider provider;
        std::string generation;
        const char* expected;
    };
    // The generation is compared as text, so the same UUID in lower case counts as stale although
    // a connection record may be written that way. For a disabled connection the answer is
    // "disabled" even if the generation is wrong too, so enabled is decided first.
    for (const Case& c : {Case{AgentHookProvider::claude, firstGeneration, ""},
                          Case{AgentHookProvider::claude, secondGeneration, "staleGeneration"},
                          Case{AgentHookProvider::claude, lowerCase, "staleGeneration"},
                          Case{AgentHookProvider::qoder, firstGeneration, "disabled"},
                          Case{AgentHookProvider::qoder, secondGeneration, "disabled"}}) {
        SCOPED_TRACE(c.generation);
        EXPECT_EQ(failureOf([&] { m_queue.validateConnection(c.provider, c.generation); }), c.expected);
    }
}

TEST_F(AgentHookEventQueueTest, DisableRotatesTheGeneration)
{
    const AgentHookConnection disabled = m_queue.disable(AgentHookProvider::claude);
    EXPECT_FALSE(disabled.enabled);
    // The new generation makes records and relays that still carry the old one stale, even if the
    // provider is later enabled again.
    EXPECT_NE(disabled.generation, firstGeneration);
    EXPECT_TRUE(disabled.isValid());
    // Parsing and printing again gives the canonical text, so equality shows that the stored
    // generation has that form already. That matters because generations are compared as exact
    // text.
    EXPECT_EQ(Uuid::parse(disabled.generation)->text(), disabled.generation) << "upper-case canonical text";
    EXPECT_EQ(m_queue.connection(AgentHookProvider::claude), disabled);
    EXPECT_EQ(failureOf([&] { m_queue.validateConnection(AgentHookProvider::claude, firstGeneration); }),
              "disabled");
    // Disabling a connection that is already disabled still gives it another generation.
    EXPECT_NE(m_queue.disable(AgentHookProvider::claude).generation, disabled.generation);

    // The directory exists but holds no connection record, so there is nothing to rewrite.
    m_root.addProvider("qwen");
    EXPECT_EQ(failureOf([&] { m_queue.disable(AgentHookProvider::qwen); }), "invalidState");
    // While another holder has the provider's lock the record must stay untouched, which the last
    // check confirms.
    const test::LockHolder holder(m_root.file("private/cursor/connection.lock"));
    EXPECT_EQ(failureOf([&] { m_queue.disable(AgentHookProvider::cursor); }), "busy");
    EXPECT_TRUE(m_queue.connection(AgentHookProvider::cursor).enabled);
}

TEST_F(AgentHookEventQueueTest, ReadsTheSavedStatusLineCommand)
{
    // Nothing has been saved yet. This is a failure and not an empty answer, so the caller can
    // tell it from a saved record that says there was no command.
    EXPECT_EQ(failureOf([&] { m_queue.originalStatusLineCommand(AgentHookProvider::claude); }), "unsafePath");
    m_root.writeStatusLine("echo status");
    // The saved command belongs to claude; another provider gets no command and no failure,
    // although the file exists.
    EXPECT_EQ(m_queue.originalStatusLineCommand(AgentHookProvider::cursor), std::nullopt);
    EXPECT_EQ(m_queue.originalStatusLineCommand(AgentHookProvider::claude), "echo status");

    // The longest command allowed; the case that adds one more "x", making 16385, is refused.
    const std::string longest(16384, 'x');
    struct Case
    {
        std::string statusLine;
        int schemaVersion;
        const char* expected;
        std::optional<std::string> command;
    };
    // A null status line is a valid record meaning that there was no command. An empty command is
    // refused, and so is one containing a NUL, which would be cut short wherever it is used as a C
    // string.
    for (const Case& c :
         {Case{"null", 1, "", std::nullopt},
          Case{R"({"type":"command","command":")" + longest + "\"}", 1, "", longest},
          Case{R"({"type":"command","command":")" + longest + "x\"}", 1, "invalidState", {}},
          Case{R"({"type":"command","command":"echo"})", 2, "invalidState", {}},
          Case{R"({"type":"static","command":"echo"})", 1, "invalidState", {}},
          Case{R"({"type":"command","command":""})", 1, "invalidState", {}},
          Case{R"({"type":"command","command":"a\u0000b"})", 1, "invalidState", {}},
          Case{R"({"type":"command"})", 1, "invalidState", {}}, Case{"[]", 1, "invalidState", {}}}) {
        // Shortened because two of the cases carry over 16000 characters.
        SCOPED_TRACE(c.statusLine.substr(0, 60));
        m_root.writeStatusLineRecord(c.statusLine, c.schemaVersion);
        // Stays empty when the call throws, so the comparison below holds for the failing cases
        // too.
        std::optional<std::string> command;
        EXPECT_EQ(failureOf([&] { command = m_queue.originalStatusLineCommand(AgentHookProvider::claude); }),
                  c.expected);
        EXPECT_EQ(command, c.command);
    }
}

TEST_F(AgentHookEventQueueTest, AFifthFrontEndFindsEverySlotBusy)
{
    ::mkdir(m_root.file("locks").c_str(), 0700);
    // Three of the four slots are taken by other holders, which leaves slot 3 as the only one the
    // queue can get.
    std::vector<std::unique_ptr<test::LockHolder>> others;
    for (int slot = 0; slot < 3; ++slot)
        others.push_back(
            std::make_unique<test::LockHolder>(m_root.file("locks/slot-" + std::to_string(slot) + ".lock")));
    {
        // Holds the last slot until the end of this block, so the next request finds none.
        const AgentHookFileLock fourth = m_queue.concurrencySlot();
        EXPECT_EQ(failureOf([&] { m_queue.concurrencySlot(); }), "busy");
    }
    // Possible because the block above has released slot 3; taking it here shows that a slot held
    // by someone else counts in the same way.
    others.push_back(std::make_unique<test::LockHolder>(m_root.file("locks/slot-3.lock")));
    EXPECT_EQ(failureOf([&] { m_queue.concurrencySlot(); }), "busy");
}

// A worker takes over the directories its front end checked, and only the ones its paths name:
// any other descriptor is left open and the directory is opened afresh.
TEST_F(AgentHookEventQueueTest, AWorkerTakesOverOnlyTheDirectoriesItsFrontEndChecked)
{
    // The cases work on duplicates of these descriptors, because a worker closes what it takes
    // over and the numbers are needed again in later rounds.
    const auto [root, claude] = m_queue.checkedDirectories(AgentHookProvider::claude);
    const int cursor = m_queue.checkedDirectories(AgentHookProvider::cursor).second;
    struct Case
    {
        const char* name;
        int root;
        int provider;
        bool rootTaken;
        bool providerTaken;
    };
    // Each descriptor is judged by itself. Swapped, neither matches its path; with cursor's
    // directory in place of claude's, the root is still taken and just the provider's is refused.
    for (const Case& c :
         {Case{"as checked", root, claude, true, true}, Case{"swapped", claude, root, false, false},
          Case{"another provider's", root, cursor, true, false}}) {
        SCOPED_TRACE(c.name);
        const int givenRoot = ::dup(c.root);
        const int givenProvider = ::dup(c.provider);
        {
            AgentHookEventQueue worker(m_root.path());
            worker.adoptDirectories(AgentHookProvider::claude, givenRoot, givenProvider);
            // Succeeds in every case, as a directory that was not taken over is opened from its
            // path instead.
            EXPECT_EQ(
                failureOf([&] { worker.validateConnection(AgentHookProvider::claude, firstGeneration); }),
                "");
        }
        // The worker is gone by now, so a descriptor it took over is closed and fcntl fails on it,
        // while a refused one is still open and is closed here. The check has to come before
        // anything else is opened, as the number could then be reused.
        EXPECT_EQ(::fcntl(givenRoot, F_GETFD) < 0, c.rootTaken);
        EXPECT_EQ(::fcntl(givenProvider, F_GETFD) < 0, c.providerTaken);
        if (!c.rootTaken)
            ::close(givenRoot);
        if (!c.providerTaken)
            ::close(givenProvider);
    }

    // What was taken over is used as it is, wherever its path now leads.
    AgentHookEventQueue worker(m_root.path());
    worker.adoptDirectories(AgentHookProvider::claude, ::dup(root), ::dup(claude));
    // Moves the checked tree away and puts an empty directory in its place. The worker keeps using
    // the moved tree through its descriptors, while the new queue below follows the path and finds
    // no provider directory.
    ASSERT_EQ(::rename(m_root.path().c_str(), m_temporary.file("moved").c_str()), 0);
    ASSERT_EQ(::mkdir(m_root.path().c_str(), 0700), 0);
    EXPECT_EQ(failureOf([&] { worker.validateConnection(AgentHookProvider::claude, firstGeneration); }), "");
    EXPECT_EQ(
        failureOf([&] {
            AgentHookEventQueue(m_root.path()).validateConnection(AgentHookProvider::claude, firstGeneration);
        }),
        "unsafePath");
}

TEST_F(AgentHookEventQueueTest, AppendStoresOneRecordNamedAfterItsReceipt)
{
    const AgentHookEnvelope record = envelope("s1", m_now);
    m_queue.append(record, m_now);
    EXPECT_EQ(eventFiles(), std::vector<std::string>{record.receiptID + ".json"});
    // The file holds exactly the encoded text, with no line end or wrapper added.
    EXPECT_EQ(test::readFile(m_root.file("events/" + record.receiptID + ".json")), record.encode());
    struct stat status
    {};
    ASSERT_EQ(::stat(m_root.file("events/" + record.receiptID + ".json").c_str(), &status), 0);
    // The mask 07777 includes the setuid, setgid and sticky bits, so the record must be readable
    // and writable by its owner and have nothing else set.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(AgentHookEventQueueTest, AppendRefusesRecordsItMayNotStore)
{
    m_root.writeConnection("qoder", false, firstGeneration);
    AgentHookEnvelope stale = envelope("s1", m_now);
    stale.generation = secondGeneration;
    AgentHookEnvelope invalid = envelope("s1", m_now);
    invalid.sessionID = "has space";
    struct Case
    {
        const char* name;
        AgentHookEnvelope record;
        const char* expected;
    };
    // A record of 301 s is one second past the lifetime. A malformed record is reported as
    // "expired" too, so that name covers whatever fails the validity check; the two connection
    // failures keep their own names.
    for (const Case& c :
         {Case{"old", envelope("s1", m_now - 301), "expired"}, Case{"invalid", invalid, "expired"},
          Case{"disabled", envelope("s1", m_now, AgentHookProvider::qoder), "disabled"},
          Case{"stale", stale, "staleGeneration"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { m_queue.append(c.record, m_now); }), c.expected);
    }
    // A refused append must not leave a file behind, not even a temporary one.
    EXPECT_TRUE(eventFiles().empty());
}

TEST_F(AgentHookEventQueueTest, IsFullAtTwoThousandLiveRecordsUntilPruningFreesRoom)
{
    // Ten seconds old and therefore live, so pruning cannot make room and the next append must
    // fail.
    std::vector<AgentHookEnvelope> records;
    for (int index = 0; index < 2000; ++index) {
        records.push_back(envelope("s" + std::to_string(index), m_now - 10));
        place(records.back());
    }
    EXPECT_EQ(failureOf([&] { m_queue.append(envelope("new", m_now), m_now); }), "full");
    EXPECT_EQ(eventFiles().size(), 2000u);

    // Rewriting under the same receipts replaces ten files without changing their number. At an
    // age of 400 s they are past the lifetime and can be pruned.
    for (std::size_t index = 0; index < 10; ++index) {
        records[index].receivedAt = m_now - 400;
        place(records[index]);
    }
    m_queue.append(envelope("new", m_now), m_now);
    // 2000 records less the 10 pruned plus the one appended.
    EXPECT_EQ(eventFiles().size(), 1991u);
}

TEST_F(AgentHookEventQueueTest, AppendPrunesUnreadableAndOrphanedRecords)
{
    const AgentHookEnvelope live = envelope("live", m_now);
    const AgentHookEnvelope orphan = envelope("orphan", m_now, AgentHookProvider::cursor);
    // A valid envelope made too long by the spaces added below; it still parses, so it is removed
    // for its size.
    AgentHookEnvelope oversized = envelope("big", m_now);
    oversized.turnID = std::string(128, 't');
    place(live);
    place(orphan);
    placeFile("oversized.json", oversized.encode() + std::string(4096, ' '));
    placeFile("garbage.json", "{");
    placeFile("notes.txt", "not a record");
    // Changed after the orphan was placed, whose generation therefore no longer matches its
    // provider's connection.
    m_root.writeConnection("cursor", true, secondGeneration);

    const AgentHookEnvelope added = envelope("added", m_now);
    m_queue.append(added, m_now);
    // The append removes the orphan, the oversized file and the garbage. notes.txt stays, as it
    // does not have the name of a record.
    std::vector<std::string> expected{added.receiptID + ".json", live.receiptID + ".json", "notes.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(eventFiles(), expected);
}

TEST_F(AgentHookEventQueueTest, ConsumeYieldsOnlyItsProvidersRecordsOldestFirstWithoutDuplicates)
{
    const AgentHookEnvelope cursor = envelope("c", m_now - 1, AgentHookProvider::cursor);
    place(cursor);
    // Placed out of order on purpose. By age they should come back as 30, 20, 5, 2, 2 and 1 s old.
    // The "second" of 19 s has the same session and source event as the one of 20 s and is
    // dropped; "other" shares e1 but has another session and stays; the two "plain" records have
    // no source event and both stay.
    for (const AgentHookEnvelope& record : {envelope("third", m_now - 1), envelope("first", m_now - 30),
                                            envelope("second", m_now - 20, AgentHookProvider::claude, "e1"),
                                            envelope("second", m_now - 19, AgentHookProvider::claude, "e1"),
                                            envelope("other", m_now - 5, AgentHookProvider::claude, "e1"),
                                            envelope("plain", m_now - 2), envelope("plain", m_now - 2)})
        place(record);
    AgentHookEnvelope stale = envelope("stale", m_now - 3);
    stale.generation = secondGeneration;
    place(stale);
    // Within the 300 s lifetime but before the caller's bound of m_now - 60, so it is left out.
    place(envelope("tooOld", m_now - 100));

    const std::vector<AgentHookEnvelope> drained =
        m_queue.consume(AgentHookProvider::claude, firstGeneration, m_now - 60, m_now);
    EXPECT_EQ(sessions(drained),
              (std::vector<std::string>{"first", "second", "other", "plain", "plain", "third"}));
    // The drain also removes claude's records that it did not return: the duplicate, the stale one
    // and the one before the bound. Another provider's record is left for its own consumer.
    EXPECT_EQ(eventFiles(), std::vector<std::string>{cursor.receiptID + ".json"});

    const std::vector<AgentHookEnvelope> received =
        m_queue.consume(AgentHookProvider::claude, firstGeneration, m_now - 60, m_now);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(
        failureOf([&] { m_queue.consume(AgentHookProvider::claude, secondGeneration, m_now - 60, m_now); }),
        "staleGeneration");
}

// Every directory that receives replacements is swept by the operation that replaces there.
TEST_F(AgentHookEventQueueTest, SweepsStaleTemporariesWhereverFilesAreReplaced)
{
    struct Case
    {
        const char* directory;
        std::function<void()> operation;
    };
    // Each operation takes a different path to a replaced file, and each has to clean the
    // directory it writes to.
    for (const Case& c :
         {Case{"events",
               [&] { m_queue.consume(AgentHookProvider::claude, firstGeneration, m_now - 60, m_now); }},
          Case{"metrics", [&] { m_queue.foldPendingDrops(1.0); }},
          Case{"private/cursor", [&] { m_queue.disable(AgentHookProvider::cursor); }}}) {
        SCOPED_TRACE(c.directory);
        const std::string directory = m_root.file(c.directory);
        ::mkdir(directory.c_str(), 0700);
        test::writeFile(directory + "/.write-young", "x");
        test::writeFile(directory + "/.write-old", "x");
        // Sets the old file's time to 61 s ago, just over a minute. The young one keeps its fresh
        // time and must survive, since a temporary file that new may belong to a write still under
        // way.
        const time_t past = static_cast<time_t>(unixFromInstant(currentInstant()) - 61);
        const timespec old[2] = {{past, 0}, {past, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (directory + "/.write-old").c_str(), old, 0), 0);
        c.operation();
        EXPECT_TRUE(entryExists(directory + "/.write-young"));
        EXPECT_FALSE(entryExists(directory + "/.write-old"));
    }
}

TEST_F(AgentHookEventQueueTest, AHeldQueueLockMakesBothSidesBusy)
{
    // Also creates events/, without which the lock file below would have no directory.
    place(envelope("waiting", m_now));
    const test::LockHolder holder(m_root.file("events/queue.lock"));
    EXPECT_EQ(failureOf([&] { m_queue.append(envelope("s1", m_now), m_now); }), "busy");
    EXPECT_EQ(
        failureOf([&] { m_queue.consume(AgentHookProvider::claude, firstGeneration, m_now - 60, m_now); }),
        "busy");
    // Just the placed record is left: the append stored nothing and the drain took nothing away.
    EXPECT_EQ(eventFiles().size(), 1u);
}

TEST_F(AgentHookEventQueueTest, AConnectionDisabledDuringTheCallWins)
{
    place(envelope("pending", m_now));
    const std::string lockFile = m_root.file("events/queue.lock");
    // Runs while the call is already waiting for the lock, after the connection was found enabled.
    // The call can notice the change only by checking again once it has the lock.
    const auto disableClaude = [&] { m_root.writeConnection("claude", false, firstGeneration); };

    EXPECT_EQ(failureWhileWaiting(
                  lockFile,
                  [&] { m_queue.consume(AgentHookProvider::claude, firstGeneration, m_now - 60, m_now); },
                  disableClaude),
              "disabled");
    EXPECT_TRUE(eventFiles().empty()) << "the records read are gone";

    // Enabled again so that the append passes its first check and gets as far as waiting for the
    // lock.
    m_root.writeConnection("claude", true, firstGeneration);
    EXPECT_EQ(failureWhileWaiting(
                  lockFile, [&] { m_queue.append(envelope("late", m_now), m_now); }, disableClaude),
              "disabled");
    EXPECT_TRUE(eventFiles().empty());
}

TEST_F(AgentHookEventQueueTest, CountsDropsSaturatingAndStartsAfreshFromAnUnreadableFile)
{
    // The highest count that fits. One more drop must leave it there and not wrap round to 0.
    const std::string max = std::to_string(std::numeric_limits<std::uint64_t>::max());
    struct Case
    {
        const char* name;
        std::optional<std::string> before;
        nlohmann::json after;
    };
    // `after` is compared with the whole file, so it also shows what is lost. An unknown name such
    // as "foreign" is dropped, and one bad value discards the entire file: "io":1 next to
    // "busy":"x" does not survive. The last case is proper JSON and is discarded for its length.
    for (const Case& c : {Case{"none", std::nullopt, {{"busy", 1}}},
                          Case{"counting", R"({"busy":2,"io":5})", {{"busy", 3}, {"io", 5}}},
                          Case{"saturated",
                               "{\"busy\":" + max + ",\"foreign\":3}",
                               {{"busy", std::numeric_limits<std::uint64_t>::max()}}},
                          Case{"garbage", "not json", {{"busy", 1}}},
                          Case{"wrong type", R"({"busy":"x","io":1})", {{"busy", 1}}},
                          Case{"negative", R"({"busy":-1})", {{"busy", 1}}},
                          Case{"too large", "{\"io\":1" + std::string(5000, ' ') + "}", {{"busy", 1}}}}) {
        SCOPED_TRACE(c.name);
        ::mkdir(m_root.file("metrics").c_str(), 0700);
        ::unlink(m_root.file("metrics/drops.json").c_str());
        if (c.before)
            test::writeFile(m_root.file("metrics/drops.json"), *c.before);
        // The deadline is the present moment. The lock is free, so the drop is still counted at
        // once and needs no time to wait.
        m_queue.recordDrop(AgentHookFailure::Case::busy, monotonicSeconds());
        EXPECT_EQ(nlohmann::json::parse(test::readFile(m_root.file("metrics/drops.json"))), c.after);
    }
}

class AgentHookPendingDropTest : public AgentHookEventQueueTest
{
protected:
    // Runs after the base class has set up m_root. The tests place files and locks in metrics/
    // directly, so the directory must be there first.
    AgentHookPendingDropTest() { ::mkdir(m_root.file("metrics").c_str(), 0700); }

    // Matches by prefix alone, so strays with that prefix are listed too, while the tallies and
    // the marker drops-pending are not.
    std::vector<std::string> pendingFiles() const
    {
        std::vector<std::string> names;
        for (const std::string& name : test::directoryEntries(m_root.file("metrics"))) {
            if (name.starts_with("pending-"))
                names.push_back(name);
        }
        return names;
    }

    // No counters file yet reads as empty text and is treated as no drops.
    nlohmann::json drops() const
    {
        const std::string content = test::readFile(m_root.file("metrics/drops.json"));
        return content.empty() ? nlohmann::json::object() : nlohmann::json::parse(content);
    }
};

TEST_F(AgentHookPendingDropTest, ADropThatCannotWaitIsLeftPendingUntilTheNextFold)
{
    test::writeFile(m_root.file("metrics/drops.json"), R"({"busy":2})");
    {
        const test::LockHolder holder(m_root.file("metrics/counters.lock"));
        // With the lock held, a deadline 20 ms ahead, one already past and one at this moment all
        // end the same way: the drop is left as a file of its own and the counters stay as they
        // were.
        m_queue.recordDrop(AgentHookFailure::Case::busy, monotonicSeconds() + 0.02);
        m_queue.recordDrop(AgentHookFailure::Case::busy, monotonicSeconds() - 1);
        m_queue.recordDrop(AgentHookFailure::Case::deadline, monotonicSeconds());
        m_queue.foldPendingDrops(0.02);
        EXPECT_EQ(pendingFiles().size(), 3u);
        EXPECT_EQ(drops(), (nlohmann::json{{"busy", 2}}));
    }
    struct stat status
    {};
    ASSERT_EQ(::stat(m_root.file("metrics/" + pendingFiles().front()).c_str(), &status), 0);
    // The file is empty and private to its owner; its name alone says which failure it counts.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);

    // The next relay that gets the lock folds them in with its own drop.
    m_queue.recordDrop(AgentHookFailure::Case::io, monotonicSeconds() + 1);
    // The 2 busy drops counted before plus 2 pending make 4; the pending deadline adds 1, and the
    // relay's own io drop is counted in the same step.
    EXPECT_EQ(drops(), (nlohmann::json{{"busy", 4}, {"deadline", 1}, {"io", 1}}));
    EXPECT_TRUE(pendingFiles().empty());

    // ... and so does the application's fold.
    {
        const test::LockHolder holder(m_root.file("metrics/counters.lock"));
        m_queue.recordDrop(AgentHookFailure::Case::io, monotonicSeconds());
    }
    m_queue.foldPendingDrops(1.0);
    EXPECT_EQ(drops(), (nlohmann::json{{"busy", 4}, {"deadline", 1}, {"io", 2}}));
    EXPECT_TRUE(pendingFiles().empty());
}

// Past the bound of pending names, drops of a failure are tallied in one file that grows by a
// byte each, so a storm leaves a bounded number of files and still loses no drop.
TEST_F(AgentHookPendingDropTest, DropsBeyondThePendingBoundAreTalliedInOneFile)
{
    // Takes all the names from 0 to 255 that a busy drop may use.
    for (int index = 0; index < 256; ++index)
        test::writeFile(m_root.file("metrics/pending-busy-" + std::to_string(index)), "");
    {
        const test::LockHolder holder(m_root.file("metrics/counters.lock"));
        for (int drop = 0; drop < 3; ++drop)
            m_queue.recordDrop(AgentHookFailure::Case::busy, monotonicSeconds());
        m_queue.recordDrop(AgentHookFailure::Case::full, monotonicSeconds());
        // 256 busy files and one for full, as the bound applies to each failure separately.
        EXPECT_EQ(pendingFiles().size(), 257u) << "no room for another busy drop, room for a full one";
        // One byte for each of the three drops; the length is the count.
        EXPECT_EQ(test::readFile(m_root.file("metrics/tally-busy")).size(), 3u);
    }
    m_queue.foldPendingDrops(1.0);
    // 256 pending files plus a tally of 3.
    EXPECT_EQ(drops(), (nlohmann::json{{"busy", 259}, {"full", 1}}));
    EXPECT_TRUE(pendingFiles().empty());
    EXPECT_FALSE(entryExists(m_root.file("metrics/tally-busy")));

    // A tally counted and removed is started afresh by the next drop.
    for (int index = 0; index < 256; ++index)
        test::writeFile(m_root.file("metrics/pending-io-" + std::to_string(index)), "");
    {
        const test::LockHolder holder(m_root.file("metrics/counters.lock"));
        m_queue.recordDrop(AgentHookFailure::Case::io, monotonicSeconds());
    }
    m_queue.foldPendingDrops(1.0);
    // 256 pending files plus the one byte of the new tally. The other counts are unchanged, so
    // nothing was folded a second time.
    EXPECT_EQ(drops(), (nlohmann::json{{"busy", 259}, {"full", 1}, {"io", 257}}));
}

// A relay with nothing of its own to count folds what others left, learning of it from a marker
// instead of listing metrics/; the marker stays for as long as anything is left.
TEST_F(AgentHookPendingDropTest, ARelayFoldsLeftDropsOnlyWhenTheMarkerSaysSome)
{
    const std::string marker = m_root.file("metrics/drops-pending");
    // Written by hand and therefore without the marker that recordDrop leaves.
    test::writeFile(m_root.file("metrics/pending-io-3"), "");
    m_queue.foldLeftDrops(monotonicSeconds() + 1);
    EXPECT_EQ(pendingFiles(), std::vector<std::string>{"pending-io-3"}) << "no marker, no fold";

    {
        const test::LockHolder holder(m_root.file("metrics/counters.lock"));
        for (int drop = 0; drop < 200; ++drop)
            m_queue.recordDrop(AgentHookFailure::Case::busy, monotonicSeconds());
        EXPECT_TRUE(entryExists(marker));
        m_queue.foldLeftDrops(monotonicSeconds() + 0.02);
        // 200 new drops and the one placed by hand. The fold gave up after 20 ms and must leave
        // both the files and the marker for the next relay.
        EXPECT_EQ(pendingFiles().size(), 201u) << "the counters are held";
    }
    EXPECT_TRUE(entryExists(marker));
    // One call may fold just a part of what is left, hence the loop; its bound of 200 rounds keeps
    // the test from hanging if a fold makes no progress.
    for (int round = 0; round < 200 && !pendingFiles().empty(); ++round) {
        // If the marker went while files remained, later relays would not look and those drops
        // would stay uncounted until a full fold.
        ASSERT_TRUE(entryExists(marker)) << pendingFiles().size() << " drops left unmarked";
        m_queue.foldLeftDrops(monotonicSeconds() + 1);
    }
    // The file placed by hand is counted too, since a fold started by the marker takes whatever is
    // pending.
    EXPECT_EQ(drops(), (nlohmann::json{{"busy", 200}, {"io", 1}}));
    EXPECT_FALSE(entryExists(marker));
}

TEST_F(AgentHookPendingDropTest, TheFoldCountsOnlyFilesItsRelaysMake)
{
    const std::string metrics = m_root.file("metrics/");
    const std::string outside = m_temporary.file("outside");
    // Empty and with mode 0600 like a genuine pending file, so the links to it must be refused for
    // being links and not for their content or mode.
    test::writeFile(outside, "");
    ::chmod(outside.c_str(), 0600);
    // The one genuine file among the strays, and the whole of the expected count.
    test::writeFile(metrics + "pending-io-7", "");
    struct Stray
    {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const auto empty = [](const std::string& path) { test::writeFile(path, ""); };
    // Genuine names end in a number from 0 to 255 without leading zeros, after a known failure.
    // Thus 256, 01, a missing number and a doubled hyphen all disqualify a file, as do content in
    // a pending file, a wider mode, or a hard or symbolic link. Tallies are held to the same
    // rules, except that they have content.
    for (const Stray& stray :
         {Stray{"pending-busy-256", empty}, Stray{"pending-busy-01", empty},
          Stray{"pending-nothing-1", empty}, Stray{"pending-busy", empty}, Stray{"pending-busy--1", empty},
          Stray{"pending-io-1", [](const std::string& path) { test::writeFile(path, "1000"); }},
          Stray{"pending-io-2",
                [&](const std::string& path) {
                    empty(path);
                    ::chmod(path.c_str(), 0644);
                }},
          Stray{"pending-io-3", [&](const std::string& path) { ::link(outside.c_str(), path.c_str()); }},
          Stray{"pending-io-4", [&](const std::string& path) { ::symlink(outside.c_str(), path.c_str()); }},
          Stray{"tally-nothing", [](const std::string& path) { test::writeFile(path, "11"); }},
          Stray{"tally-busy", [&](const std::string& path) { ::symlink(outside.c_str(), path.c_str()); }},
          Stray{"tally-full", [&](const std::string& path) { ::link(outside.c_str(), path.c_str()); }},
          Stray{"tally-deadline", [&](const std::string& path) {
                    test::writeFile(path, "11");
                    ::chmod(path.c_str(), 0640);
                }}})
        stray.make(metrics + stray.name);
    ::mkdir((metrics + "pending-io-5").c_str(), 0700);

    m_queue.foldPendingDrops(1.0);
    EXPECT_EQ(drops(), (nlohmann::json{{"io", 1}}));
    // The other strays are removed without being counted, so they cannot use up names or be looked
    // at again by each fold.
    EXPECT_EQ(pendingFiles(), std::vector<std::string>{"pending-io-5"}) << "a directory is left alone";
    for (const char* tally : {"tally-nothing", "tally-busy", "tally-full", "tally-deadline"})
        EXPECT_FALSE(entryExists(metrics + tally)) << tally;
    EXPECT_TRUE(entryExists(outside)) << "links are removed, never followed";
    EXPECT_EQ(test::readFile(outside), "");
}

} // namespace
} // namespace ferrolune::agentHookEventQueueTest
