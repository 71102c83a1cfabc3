/*
 * Checks that a query can be run on a SQLite database owned by another program without altering
 * it. The fixture makes a table of three rows, and its read() counts them through ReadOnlySQLite,
 * either in place or from a private copy under the copy root. Tests disturb the database before or
 * during the query, and LiveWriter does so from a second process. Directory inventories show that
 * the source is untouched, and leftoverCopies that the copies are gone. A query may be called a
 * second time on a copy, so the callbacks count their calls where that matters.
 */
#include "core/sessions/common/ReadOnlySQLite.h"

#include "../SessionsTestSupport.h"
#include "core/sessions/common/SQLiteCopy.h"
#include "core/sessions/common/SQLiteStatement.h"
#include "testsupport/Processes.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune::readOnlySQLiteTest {
namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::qs;

// Unrelated to LocalDirectoryError, so a test can tell that what the query throws comes through as
// it is.
struct QueryFailure
{
    int code;
};

// Every entry of a directory with its size and modification time, to show nothing was touched.
std::map<std::string, std::pair<off_t, long long>> inventory(const std::string& directory)
{
    std::map<std::string, std::pair<off_t, long long>> entries;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        // lstat describes a link itself rather than its target, so a replaced link would show up
        // too.
        struct stat status
        {};
        ::lstat(entry.path().c_str(), &status);
        entries[entry.path().filename()] = {status.st_size,
                                            status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
    }
    return entries;
}

int countRows(sqlite3* handle)
{
    return std::stoi(test::scalar(handle, "SELECT count(*) FROM t"));
}

class ReadOnlySQLiteTest : public ::testing::Test
{
protected:
    // The copy root is not created here, which lets a test see whether a read has made it.
    void SetUp() override
    {
        std::filesystem::create_directory(agent());
        test::execute(database(), "CREATE TABLE t(x); INSERT INTO t VALUES (1),(2),(3);");
    }

    std::string agent() const { return m_root.file("agent"); }
    std::string database() const { return m_root.file("agent/state.db"); }
    QString copyRoot() const { return qs(m_root.file("cache/Ferrolune")); }

    int read() const { return ReadOnlySQLite::read(qs(database()), copyRoot(), countRows); }

    // Copy directories still present under the copy root.
    int leftoverCopies() const
    {
        // Iterating over a missing directory would throw, and a read in place does not create it.
        if (!std::filesystem::exists(m_root.file("cache/Ferrolune")))
            return 0;
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_root.file("cache/Ferrolune")))
            count += entry.path().filename().string().starts_with(SQLiteCopy::prefix) ? 1 : 0;
        return count;
    }

    test::TemporaryDirectory m_root;
};

TEST_F(ReadOnlySQLiteTest, ReadsInPlaceWithoutLeavingATrace)
{
    const auto before = inventory(agent());
    EXPECT_EQ(read(), 3);
    EXPECT_EQ(inventory(agent()), before);
    // Reading in place must not even create the copy root.
    EXPECT_FALSE(std::filesystem::exists(m_root.file("cache/Ferrolune")));
}

// A second process holds the database open in WAL mode with rows only in its log.
class LiveWriter
{
public:
    // Returns once the child has written its rows or failed. One pipe carries the child's one-byte
    // verdict back; the other holds the child, with its database still open, until the destructor
    // closes it.
    explicit LiveWriter(const std::string& database)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("pipe");
        m_child = test::forkQuietly();
        // The child must give up its own write end of the release pipe. Otherwise its read there
        // would never reach the end of the pipe, and the destructor would wait for it for ever.
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* handle = nullptr;
            sqlite3_open(database.c_str(), &handle);
            // With automatic checkpoints off, the two new rows stay in the log and do not move
            // into the database file.
            const int result = sqlite3_exec(handle,
                                            "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                                            "INSERT INTO t VALUES (4),(5);",
                                            nullptr, nullptr, nullptr);
            const char status = result == SQLITE_OK ? 'y' : 'n';
            (void)!::write(ready[1], &status, 1);
            char ignored;
            (void)!::read(release[0], &ignored, 1);
            // Leave without closing, as a running agent would, so the log is never checkpointed.
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        // Starts as 'n', so a child that dies before it writes counts as not ready: the parent has
        // closed its own write end, and the read returns at once with nothing.
        char status = 'n';
        (void)!::read(ready[0], &status, 1);
        ::close(ready[0]);
        m_ready = status == 'y';
    }
    // The pipe is closed before the wait, since that is what lets the child leave. In the opposite
    // order both processes would wait for each other.
    ~LiveWriter()
    {
        ::close(m_release);
        int status = 0;
        ::waitpid(m_child, &status, 0);
    }
    bool ready() const { return m_ready; }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_ready = false;
};

TEST_F(ReadOnlySQLiteTest, SeesRowsOnlyInALiveWriteAheadLogThroughAPrivateCopy)
{
    const LiveWriter writer(database());
    ASSERT_TRUE(writer.ready());
    ASSERT_TRUE(std::filesystem::exists(database() + "-wal"));
    // Taken once the writer is ready, so the log it created is part of both inventories.
    const auto before = inventory(agent());
    // Three rows in the database file and two in the log. A reader that ignored the log would
    // return 3.
    EXPECT_EQ(read(), 5);
    EXPECT_EQ(inventory(agent()), before);
    EXPECT_EQ(leftoverCopies(), 0);

    // A failing query leaves no copy behind either, and its error passes unchanged.
    EXPECT_THROW(
        ReadOnlySQLite::read(qs(database()), copyRoot(), [](sqlite3*) -> int { throw QueryFailure{7}; }),
        QueryFailure);
    EXPECT_EQ(leftoverCopies(), 0);
}

TEST_F(ReadOnlySQLiteTest, RereadsFromACopyWhenTheDatabaseChangesDuringTheQuery)
{
    int calls = 0;
    const int rows = ReadOnlySQLite::read(qs(database()), copyRoot(), [&](sqlite3* handle) {
        // The insert happens on the first call only, after the database was opened. The change is
        // noticed once the query returns, its result is discarded, and the second call counts four
        // rows in a copy.
        if (++calls == 1)
            test::execute(database(), "INSERT INTO t VALUES (4);");
        return countRows(handle);
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(leftoverCopies(), 0);
}

TEST_F(ReadOnlySQLiteTest, RereadsFromACopyWhenAnInPlaceReadMeetsATornPage)
{
    const std::string original = test::readFile(database());
    int calls = 0;
    const bool counted = ReadOnlySQLite::read(qs(database()), copyRoot(), [&](sqlite3* handle) {
        if (++calls == 1) {
            // The table's page as a half-written update would leave it, put right again before the retry.
            std::string torn = original;
            // The second page of 4096 bytes, SQLite's default size. The first page holds the
            // header and the schema, so the table is still found and the damage shows when its
            // rows are read.
            std::fill(torn.begin() + 4096, torn.begin() + 8192, '\xff');
            test::writeFile(database(), torn);
            const auto restore = [&] { test::writeFile(database(), original); };
            // The file must be whole again before the error leaves the query, because the retry
            // copies whatever is on disk at that moment.
            try {
                SQLiteStatement statement(handle, "SELECT count(*) FROM t");
                statement.step();
            } catch (...) {
                restore();
                throw;
            }
            restore();
        }
        return countRows(handle) == 3;
    });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(counted);
    EXPECT_EQ(leftoverCopies(), 0);
}

TEST_F(ReadOnlySQLiteTest, RefusesADatabaseWrittenDuringTheQuery)
{
    sqlite3* writer = nullptr;
    // Opened before the read but idle until the query runs, so nothing stands in the way when the
    // read begins.
    ASSERT_EQ(sqlite3_open(database().c_str(), &writer), SQLITE_OK);
    const auto outcome = failureOf([&] {
        ReadOnlySQLite::read(qs(database()), copyRoot(), [&](sqlite3* handle) {
            // An open write transaction: its rollback journal stays until the commit.
            sqlite3_exec(writer, "BEGIN IMMEDIATE; INSERT INTO t VALUES (9);", nullptr, nullptr, nullptr);
            return countRows(handle);
        });
    });
    // The open transaction leaves no settled state to copy, so the read fails instead of returning
    // a count.
    EXPECT_EQ(outcome, Case::readFailed);
    sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(leftoverCopies(), 0);
}

TEST_F(ReadOnlySQLiteTest, RefusesCompanionFilesOfAWriteInProgress)
{
    struct Row
    {
        std::vector<std::string> companions;
        Case expected;
    };
    // A log without its shared-memory file and a rollback journal are each refused, even when
    // empty.
    for (const Row& row : {Row{{"-wal"}, Case::readFailed}, Row{{"-journal"}, Case::readFailed}}) {
        for (const std::string& suffix : row.companions)
            test::writeFile(database() + suffix, "");
        bool queried = false;
        EXPECT_EQ(failureOf([&] {
                      // The assignment is also the query's result; the flag must stay false, as
                      // the refusal comes before any query.
                      ReadOnlySQLite::read(qs(database()), copyRoot(),
                                           [&](sqlite3*) { return queried = true; });
                  }),
                  row.expected);
        EXPECT_FALSE(queried);
        // Removed again so that the next row meets its own companion file alone.
        for (const std::string& suffix : row.companions)
            std::filesystem::remove(database() + suffix);
    }
}

TEST_F(ReadOnlySQLiteTest, RefusesLinks)
{
    std::filesystem::create_symlink(database(), m_root.file("agent/linked.db"));
    EXPECT_EQ(
        failureOf([&] { ReadOnlySQLite::read(qs(m_root.file("agent/linked.db")), copyRoot(), countRows); }),
        Case::unsafePath);
    test::writeFile(m_root.file("elsewhere"), "");
    std::filesystem::create_symlink(m_root.file("elsewhere"), database() + "-wal");
    // With a shared-memory file present the log is no longer refused for standing alone, so the
    // answer comes from its being a link.
    test::writeFile(database() + "-shm", "");
    EXPECT_EQ(failureOf([&] { read(); }), Case::unsafePath);
}

TEST_F(ReadOnlySQLiteTest, ReportsAFileThatIsNoDatabaseThroughTheQuery)
{
    // SQLite does not read the header when it opens a file, so the error first appears when the
    // query uses the handle. It is then reported as invalidSessionMetadata.
    test::writeFile(m_root.file("agent/notes.db"), std::string(4096, 'x'));
    EXPECT_EQ(failureOf([&] {
                  ReadOnlySQLite::read(qs(m_root.file("agent/notes.db")), copyRoot(), [](sqlite3* handle) {
                      SQLiteStatement statement(handle, "SELECT name FROM sqlite_master");
                      return statement.step();
                  });
              }),
              Case::invalidSessionMetadata);
}

TEST_F(ReadOnlySQLiteTest, InterruptsALongQuery)
{
    int code = SQLITE_OK;
    try {
        // The recursion has no end and the query sets no limit, so the step returns only if the
        // read interrupts it. The statement is finalized before the throw, which would otherwise
        // skip it and leave it open.
        ReadOnlySQLite::read(qs(database()), copyRoot(), [](sqlite3* handle) -> int {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(
                handle,
                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c", -1,
                &statement, nullptr);
            const int result = sqlite3_step(statement);
            sqlite3_finalize(statement);
            throw QueryFailure{result};
        });
    } catch (const QueryFailure& failure) {
        code = failure.code;
    }
    EXPECT_EQ(code, SQLITE_INTERRUPT);
}

TEST_F(ReadOnlySQLiteTest, DeniesAnUnreadableDatabase)
{
    test::handToUnprivileged(m_root.path());
    ASSERT_EQ(::chmod(database().c_str(), 0), 0);
    test::runUnprivileged([&] { EXPECT_EQ(failureOf([&] { read(); }), Case::accessDenied); });
}

TEST_F(ReadOnlySQLiteTest, SweepsOnlyAbandonedCopies)
{
    const std::string root = m_root.file("cache/Ferrolune");
    std::filesystem::create_directories(root);
    // A copy is swept when it is both old and unlocked. The first and the undecodable one are; B
    // is old but locked, and C is unlocked but new.
    const std::string abandoned = root + "/" + SQLiteCopy::prefix + "A";
    const std::string held = root + "/" + SQLiteCopy::prefix + "B";
    const std::string fresh = root + "/" + SQLiteCopy::prefix + "C";
    // Names are bytes: one that is no UTF-8 is still found again to be removed.
    const std::string undecodable = root + "/" + SQLiteCopy::prefix + "\xff\xfe";
    for (const std::string& directory : {abandoned, held, fresh, undecodable}) {
        std::filesystem::create_directory(directory);
        test::writeFile(directory + "/state.db", "x");
        // A file whose name is no UTF-8 must not keep its directory from being removed.
        test::writeFile(directory + "/\xff", "x");
    }
    // Done after the files are written, because adding an entry renews the directory's
    // modification time.
    for (const std::string& directory : {abandoned, held, undecodable})
        test::setModified(directory, 1'000'000'000);
    // An flock belongs to the open descriptor, so an attempt through another open of the directory
    // conflicts even within this same process.
    const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    // A live log makes the read take a copy, and the sweep is observed on that route.
    const LiveWriter writer(database());
    ASSERT_TRUE(writer.ready());
    EXPECT_EQ(read(), 5);
    EXPECT_FALSE(std::filesystem::exists(abandoned));
    EXPECT_FALSE(std::filesystem::exists(undecodable));
    EXPECT_TRUE(std::filesystem::exists(held + "/state.db"));
    EXPECT_TRUE(std::filesystem::exists(fresh + "/state.db"));
    ::close(lock);
}

} // namespace
} // namespace ferrolune::readOnlySQLiteTest
