/*
 * Runs WorkBuddyReadOnlyClient against real SQLite files in a temporary directory and checks the
 * sessions, activities and error cases that come out. A test builds the database with create() or
 * by hand, then calls read() or failure(), which pass a fixed current time, an optional launch
 * time and a separate folder for the reader's copy. The launch time switches activity reading on,
 * so the same rows can give different results with and without it. Later tests cover a live log,
 * refused paths, file permissions, a hook in the middle of a read and the lookup of the desktop
 * entry.
 */
#include "WorkBuddyTestSupport.h"
#include "core/localization/LuneL.h"
#include "core/model/ProjectWorkspace.h"
#include "core/sessions/workbuddy/WorkBuddyReadError.h"
#include "core/sessions/workbuddy/WorkBuddyReadOnlyClient.h"

#include <QSet>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ferrolune::workBuddyReaderTest {
using namespace Qt::StringLiterals;

namespace {

using Case = WorkBuddyReadError::Case;
using test::milliseconds;
using test::qs;
using test::workBuddyRow;

// Turns a thrown WorkBuddyReadError into its reason so that tests can compare it as a value;
// nullopt means the call returned normally. Any other exception type passes through and fails the
// test.
template <typename Call> std::optional<Case> workBuddyFailure(Call&& call)
{
    try {
        call();
    } catch (const WorkBuddyReadError& error) {
        return error.reason();
    }
    return std::nullopt;
}

// Row times are written relative to this fixed instant, so ages and limits come out the same on
// every run. The launch lies 600 seconds earlier, before the activity times used below.
const Instant now = instantFromUnix(1'780'000'000);
const Instant launch = now - 600;

class WorkBuddyReaderTest : public ::testing::Test
{
protected:
    // Only the folder is made here. The database file appears when a test calls create(), which
    // lets tests start from a missing or damaged one.
    void SetUp() override { std::filesystem::create_directories(m_root.file("home/.workbuddy")); }

    std::string database() const { return m_root.file("home/.workbuddy/workbuddy.db"); }
    QString copyRoot() const { return qs(m_root.file("cache")); }

    // Writes the schema and the rows in one go, so it expects no earlier database at that path.
    // Passing false leaves the activity columns out of the table.
    void create(const std::string& rows, bool withActivity = true) const
    {
        test::execute(database(), test::workBuddySchema(withActivity) + rows);
    }
    WorkBuddyReadSnapshot read(std::optional<Instant> launchedAt = launch) const
    {
        return WorkBuddyReadOnlyClient::readSnapshot(qs(database()), launchedAt, now, copyRoot());
    }
    // Uses the same arguments as read() but drops its result; an empty return means that the read
    // succeeded.
    std::optional<Case> failure(std::optional<Instant> launchedAt = launch) const
    {
        return workBuddyFailure([&] { read(launchedAt); });
    }

    test::TemporaryDirectory m_root;
};

TEST(WorkBuddyReadErrorTest, NamesItsCasesAndTellsTheUser)
{
    // The order matters: each name is looked up by the numeric value of its enumerator, so a new
    // or moved case has to be matched here. The size check stops the test before an index could
    // run past the array.
    const std::string_view names[] = {"unavailable", "invalidDatabase", "invalidMetadata", "invalidArchive"};
    ASSERT_EQ(allCases<Case>().size(), std::size(names));
    QSet<QString> messages;
    for (const Case reason : allCases<Case>()) {
        const WorkBuddyReadError error(reason);
        EXPECT_EQ(error.what(), names[static_cast<std::size_t>(reason)]);
        messages.insert(error.message());
    }
    // A set drops duplicates, so equal sizes prove that each case has its own message. The next
    // check rules out an empty one.
    EXPECT_EQ(messages.size(), std::ssize(names));
    EXPECT_FALSE(messages.contains(QString()));
}

TEST_F(WorkBuddyReaderTest, BuildsSessionsNewestFirst)
{
    const std::string insert =
        "INSERT INTO sessions(id, custom_title, title, cwd, updated_at, deleted_at) VALUES ";
    // Rows go in out of order, at 60, 30 and 90 seconds of age, and must come back as b, a, c. The
    // row with a deletion time is the newest but must not appear.
    create(insert + "('a', '', NULL, '', " + milliseconds(now - 60) + ", NULL);" + insert +
           "('b', 'Renamed', 'Old', '/work/app', " + milliseconds(now - 30) + ", NULL);" + insert +
           "('c', NULL, 't', NULL, " + milliseconds(now - 90) + ", NULL);" + insert +
           "('gone', 'x', 'x', '', " + milliseconds(now) + ", 1);");
    const auto sessions = read(std::nullopt).sessions;
    ASSERT_EQ(sessions.size(), 3);
    // A custom title wins over the stored title, and the project name is the last folder of the
    // working directory. The phase stays unknown because this read was given no launch time.
    EXPECT_EQ(sessions[0].id, u"workbuddy-local:b"_s);
    EXPECT_EQ(sessions[0].title, u"Renamed"_s);
    EXPECT_EQ(sessions[0].projectName, u"app"_s);
    EXPECT_EQ(sessions[0].provider, AgentProvider::workBuddy);
    EXPECT_EQ(sessions[0].phase, SessionPhase::unknown);
    EXPECT_EQ(sessions[0].updatedAt, now - 30);
    EXPECT_EQ(sessions[0].workspaceKey, ProjectWorkspace::identity(u"/work/app"_s, u"/home/u"_s)->key);
    EXPECT_EQ(sessions[0].workspacePath, u"/work/app"_s);
    // With an empty custom title and a null title the session gets the localized placeholder. An
    // empty working directory gives the general project name and no workspace key.
    EXPECT_EQ(sessions[1].title, LuneL(u"未命名对话"_s));
    EXPECT_EQ(sessions[1].projectName, u"WorkBuddy"_s);
    EXPECT_FALSE(sessions[1].workspaceKey);
    EXPECT_EQ(sessions[2].title, u"t"_s);
    EXPECT_EQ(sessions[2].projectName, u"WorkBuddy"_s);
}

TEST_F(WorkBuddyReaderTest, ReadsOnlyTheNewestFiveHundredRows)
{
    // A single transaction keeps SQLite from committing each of the 501 inserts separately, which
    // would be slow.
    std::string rows = "BEGIN;";
    for (int index = 0; index < 501; ++index)
        rows += workBuddyRow("'" + std::to_string(index) + "'", milliseconds(now - 1000 + index));
    create(rows + "COMMIT;");
    const auto sessions = read(std::nullopt).sessions;
    ASSERT_EQ(sessions.size(), 500);
    // Times rise with the index, so the newest 500 rows are 500 down to 1, and row 0 is the one
    // left out.
    EXPECT_EQ(sessions.back().id, u"workbuddy-local:1"_s);
}

TEST_F(WorkBuddyReaderTest, OneBadRowFailsTheWholeRead)
{
    // This valid row sits in the database in every case, so an error shows that one bad neighbour
    // rejects the whole read rather than being skipped.
    const std::string good = workBuddyRow("'good'", milliseconds(now - 5));
    struct Row
    {
        const char* what;
        std::string rows;
        std::optional<Instant> launchedAt;
        std::optional<Case> expected;
    };
    // An update time may lie ahead of now, but 301 seconds is too far and 299 is accepted. The
    // text limits are counted in bytes: 257 for an id and 129 for a status are each one over.
    // Bytes C3 28 are a lead byte without its continuation, and 61 E4 BD is a letter followed by
    // two bytes of a three-byte character. The overlong status passes without a launch time, since
    // activity is then not read.
    const Row rows[] = {
        {"update time as text", workBuddyRow("'x'", "'" + milliseconds(now) + "'"), launch,
         Case::invalidMetadata},
        {"update time zero", workBuddyRow("'x'", "0"), launch, Case::invalidMetadata},
        {"update time negative", workBuddyRow("'x'", "-5"), launch, Case::invalidMetadata},
        {"update time past the allowance", workBuddyRow("'x'", milliseconds(now + 301)), launch,
         Case::invalidMetadata},
        {"update time within the allowance", workBuddyRow("'x'", milliseconds(now + 299)), launch,
         std::nullopt},
        {"duplicate id", workBuddyRow("'good'", milliseconds(now - 9)), launch, Case::invalidMetadata},
        {"the id behind a byte-order mark", workBuddyRow("'\xEF\xBB\xBFgood'", milliseconds(now - 9)), launch,
         std::nullopt},
        {"empty id", workBuddyRow("''", milliseconds(now)), launch, Case::invalidMetadata},
        {"null id", workBuddyRow("NULL", milliseconds(now)), launch, Case::invalidMetadata},
        {"id over 256 bytes", workBuddyRow("'" + std::string(257, 'i') + "'", milliseconds(now)), launch,
         Case::invalidMetadata},
        {"title not UTF-8", workBuddyRow("'x'", milliseconds(now), "custom_title", "CAST(X'C328' AS TEXT)"),
         launch, Case::invalidMetadata},
        {"title cut inside a character",
         workBuddyRow("'x'", milliseconds(now), "custom_title", "CAST(X'61E4BD' AS TEXT)"), launch,
         Case::invalidMetadata},
        {"status over 128 bytes",
         workBuddyRow("'x'", milliseconds(now), "status", "'" + std::string(129, 's') + "'"), launch,
         Case::invalidMetadata},
        {"status over 128 bytes, no launch",
         workBuddyRow("'x'", milliseconds(now), "status", "'" + std::string(129, 's') + "'"), std::nullopt,
         std::nullopt},
        {"last activity as text", workBuddyRow("'x'", milliseconds(now), "last_activity_at", "'soon'"),
         launch, std::nullopt},
    };
    for (const Row& row : rows) {
        // Removing the file first gives each case a new table with just its own rows.
        std::filesystem::remove(database());
        create(good + row.rows);
        EXPECT_EQ(failure(row.launchedAt), row.expected) << row.what;
    }
}

TEST_F(WorkBuddyReaderTest, ReadsActivityOnlyWithALaunchDate)
{
    create(workBuddyRow("'a'", milliseconds(now - 20), "status, model, last_activity_at",
                        "'Working', 'glm-4', " + milliseconds(now - 2)) +
           workBuddyRow("'b'", milliseconds(now - 40), "status, model, last_activity_at",
                        "'completed', '  ', " + milliseconds(now + 400)));
    // The rows hold activity data, but without a launch time none of it is returned.
    EXPECT_TRUE(read(std::nullopt).activities.isEmpty());

    const auto activities = read().activities;
    ASSERT_EQ(activities.size(), 2);
    const auto& working = activities[u"workbuddy-local:a"_s];
    // The observation time is the now given to the read, not a value from the row, and the launch
    // time is carried along for phase().
    EXPECT_EQ(working, (WorkBuddyActivitySnapshot{u"Working"_s, now - 20, now - 2, u"glm-4"_s, now, launch}));
    EXPECT_EQ(working.phase(now + 3), SessionPhase::running);
    // A last activity too far ahead and a blank model are dropped, not fatal.
    const auto& completed = activities[u"workbuddy-local:b"_s];
    EXPECT_FALSE(completed.lastActivityAt);
    EXPECT_FALSE(completed.model);
    EXPECT_EQ(completed.phase(now), SessionPhase::turnEnded);
}

TEST_F(WorkBuddyReaderTest, ReadsATableWithoutTheActivityColumns)
{
    // The launch time is given, so activity is wanted, but the columns are missing. The session
    // must still be read, with an empty status and therefore an unknown phase.
    create(workBuddyRow("'a'", milliseconds(now - 20)), false);
    const auto snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 1);
    const auto& activity = snapshot.activities[u"workbuddy-local:a"_s];
    EXPECT_EQ(activity.status, QString());
    EXPECT_EQ(activity.phase(now), SessionPhase::unknown);
}

TEST_F(WorkBuddyReaderTest, SeesRowsOnlyInALiveWriteAheadLog)
{
    create(workBuddyRow("'old'", milliseconds(now - 50)));
    // The writer has to stay open during the read: when the last connection closes, SQLite moves
    // the log into the main file and deletes it, and the case would be gone.
    const test::LiveDatabaseWriter writer(database(), workBuddyRow("'new'", milliseconds(now - 10)));
    ASSERT_TRUE(writer.ready());
    ASSERT_TRUE(std::filesystem::exists(database() + "-wal"));
    const auto sessions = read().sessions;
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0].id, u"workbuddy-local:new"_s);
    // The private copy is removed again once the read is over.
    EXPECT_TRUE(std::filesystem::is_empty(m_root.file("cache")));
}

TEST_F(WorkBuddyReaderTest, RefusesWhatItCannotReadSafely)
{
    struct Row
    {
        const char* what;
        std::function<void(const std::string&)> arrange;
        Case expected;
    };
    // Each arrangement starts from an empty folder. The linked case holds a valid database behind
    // the link, so the link alone is the reason for refusal; likewise the journal case differs
    // from a readable database only by the extra file.
    const Row rows[] = {
        {"missing", [](const std::string&) {}, Case::unavailable},
        {"through a linked folder",
         [&](const std::string& root) {
             std::filesystem::create_directories(root + "/real");
             test::execute(root + "/real/workbuddy.db", test::workBuddySchema());
             std::filesystem::remove(root + "/home/.workbuddy");
             std::filesystem::create_directory_symlink(root + "/real", root + "/home/.workbuddy");
         },
         Case::unavailable},
        {"no sessions table",
         [&](const std::string&) { test::execute(database(), "CREATE TABLE other(x);"); },
         Case::invalidDatabase},
        {"not a database", [&](const std::string&) { test::writeFile(database(), std::string(4096, 'x')); },
         Case::invalidDatabase},
        {"a journal beside it",
         [&](const std::string&) {
             create("");
             test::writeFile(database() + "-journal", "");
         },
         Case::invalidDatabase},
    };
    for (const Row& row : rows) {
        // The linked case replaces the folder with a symlink, so the whole tree is rebuilt for
        // each row. remove_all deletes a link itself and does not follow it.
        std::filesystem::remove_all(m_root.file("home"));
        std::filesystem::remove_all(m_root.file("real"));
        std::filesystem::create_directories(m_root.file("home/.workbuddy"));
        row.arrange(m_root.path());
        EXPECT_EQ(failure(), row.expected) << row.what;
    }
}

TEST_F(WorkBuddyReaderTest, AnUnreadableDatabaseIsUnavailable)
{
    create(workBuddyRow("'a'", milliseconds(now - 20)));
    ASSERT_EQ(::chmod(database().c_str(), 0), 0);
    // Root can open a file whatever its mode, so the check has to run as an ordinary user, who
    // first needs to be given the directory.
    test::handToUnprivileged(m_root.path());
    test::runUnprivileged([&] { EXPECT_EQ(failure(), Case::unavailable); });
}

TEST_F(WorkBuddyReaderTest, TheHookRunsBeforeTheReadIsValidated)
{
    create(workBuddyRow("'a'", milliseconds(now - 20)));
    const QString path = qs(database());
    EXPECT_EQ(WorkBuddyReadOnlyClient::read(path, {}, copyRoot()).size(), 1);
    // An error of the reader's own type leaves the hook unchanged, while the runtime_error below
    // is turned into invalidDatabase.
    EXPECT_EQ(workBuddyFailure([&] {
                  WorkBuddyReadOnlyClient::read(
                      path, [] { throw WorkBuddyReadError(Case::invalidArchive); }, copyRoot());
              }),
              Case::invalidArchive);
    EXPECT_EQ(workBuddyFailure([&] {
                  WorkBuddyReadOnlyClient::read(
                      path, [] { throw std::runtime_error("other"); }, copyRoot());
              }),
              Case::invalidDatabase);
    // A write that lands while the rows are in hand fails the validation after the hook, and
    // the read is made again from a copy that holds it.
    int calls = 0;
    const auto sessions = WorkBuddyReadOnlyClient::read(
        path,
        [&] {
            // Only the first call writes. A write on each call would change the source again and
            // spoil the repeated read too.
            if (calls++ == 0)
                test::execute(database(), workBuddyRow("'b'", milliseconds(now - 1)));
        },
        copyRoot());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(sessions.size(), 2);
}

TEST_F(WorkBuddyReaderTest, FindsTheApplicationOnlyThroughItsDesktopEntry)
{
    // The environment belongs to the whole process, so both values are kept and put back at the
    // end. The checks use EXPECT, which lets a failed one carry on to that restore.
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", m_root.file("share").c_str());
    // Pointing at a folder that does not exist keeps an entry installed on the machine from being
    // found.
    qputenv("XDG_DATA_DIRS", m_root.file("none").c_str());
    EXPECT_FALSE(WorkBuddyReadOnlyClient::applicationURL());
    EXPECT_FALSE(WorkBuddyReadOnlyClient::applicationLaunchedAt());
    std::filesystem::create_directories(m_root.file("share/applications"));
    test::writeFile(m_root.file("share/applications/com.tencent.workbuddy.desktop"),
                    "[Desktop Entry]\nType=Application\nExec=" + m_root.file("share/workbuddy") + "\n");
    EXPECT_EQ(WorkBuddyReadOnlyClient::applicationURL(),
              qs(m_root.file("share/applications/com.tencent.workbuddy.desktop")));
    // An entry that is present gives a location, but a launch time needs a running process as
    // well.
    EXPECT_FALSE(WorkBuddyReadOnlyClient::applicationLaunchedAt()) << "not running";
    qputenv("XDG_DATA_HOME", home);
    qputenv("XDG_DATA_DIRS", dirs);
}

} // namespace
} // namespace ferrolune::workBuddyReaderTest
