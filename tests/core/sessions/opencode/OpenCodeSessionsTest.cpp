/*
 * Exercises reading OpenCode sessions from SQLite databases and from the older JSON files. Each
 * test fills a temporary home with tables and rows or with files, points a reader at it through
 * the environment, and reads at the shared instant now. It then checks either the snapshot (which
 * sessions, in what order, how many skipped) or the reason the read failed with. Row and file
 * times are set relative to nowUnix, so that the age of a session decides the outcome and not the
 * clock.
 */
#include "../SessionsTestSupport.h"
#include "core/localization/LuneL.h"
#include "core/sessions/LocalSessionDirectoryReader.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ferrolune::openCodeSessionsTest {
using namespace Qt::StringLiterals;

namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::qs;

using test::now;
using test::nowUnix;

// The fraction of a millisecond is dropped: 1.5 gives "1500". The digits serve both as an SQL
// literal and as a JSON number.
std::string millis(double unixSeconds)
{
    return std::to_string(static_cast<long long>(unixSeconds * 1000));
}

// Session ids carry the prefix "local-directory:opencode:" before OpenCode's own id. The result
// points into the snapshot, so it must not outlive it; it is null when the session is absent.
const AgentSession* find(const LocalDirectorySnapshot& snapshot, const QString& nativeID)
{
    for (const AgentSession& session : snapshot.sessions) {
        if (session.id == u"local-directory:opencode:"_s + nativeID)
            return &session;
    }
    return nullptr;
}

class OpenCodeSessionsTest : public ::testing::Test
{
protected:
    // m_home is declared last but is still constructed before this body runs, so root() can use it
    // here.
    OpenCodeSessionsTest() { std::filesystem::create_directories(root()); }

    std::string root() const { return m_home.file("data/opencode"); }

    LocalSessionDirectoryReader reader(int limit = 200,
                                       LocalSessionDirectoryReader::Environment extra = {}) const
    {
        // This replaces an XDG_DATA_HOME passed in extra, which is why a test that needs another
        // value constructs its reader directly.
        extra.insert(u"XDG_DATA_HOME"_s, qs(m_home.file("data")));
        return LocalSessionDirectoryReader(qs(m_home.path()), extra, limit);
    }

    void table(const std::string& database, const std::string& name) const
    {
        // time_updated has no type on purpose of the checks: SQLite then stores a value as it is
        // given, so a quoted number stays text, as the row ses_text_time needs.
        test::execute(database,
                      "CREATE TABLE " + name + "(id TEXT, title TEXT, directory TEXT, time_updated);");
    }

    void row(const std::string& database, const std::string& tableName, const std::string& id,
             const std::string& title, const std::string& directory, const std::string& updated) const
    {
        // The values are pasted in as SQL expressions, so callers bring their own quotes and can
        // pass NULL or 'a' || char(10) || 'b'.
        test::execute(database, "INSERT INTO " + tableName + " VALUES (" + id + "," + title + "," +
                                    directory + "," + updated + ");");
    }

    test::TemporaryDirectory m_home;
};

// Puts valid and invalid rows in one table, to show that a bad row is skipped by itself and does
// not spoil the read.
TEST_F(OpenCodeSessionsTest, ValidatesEveryRow)
{
    const std::string database = root() + "/opencode.db";
    table(database, "session_v2");
    const std::string recent = millis(nowUnix - 60);
    struct Row
    {
        std::string id, title, directory, updated;
        std::optional<QString> expectedTitle; // nothing: the row is skipped
    };
    // Runs of white space in a title collapse to one space, and a blank or NULL title becomes
    // "OpenCode · " with the first 12 characters of the id. An empty directory is accepted but a
    // relative one is not. A time 299 s ahead passes and one 301 s ahead is skipped, as are zero,
    // negative and text times. The long id has 3 + 158 = 161 characters.
    const std::vector<Row> rows{
        {"'ses_01HZX9'", "'Fix' || char(10) || 'the   bug'", "'/work/app'", recent, u"Fix the bug"_s},
        {"'ses_blank_title'", "'   '", "''", recent, u"OpenCode · ses_blank_ti"_s},
        {"'ses_null_title'", "NULL", "''", recent, u"OpenCode · ses_null_tit"_s},
        {"'ses_ahead_299'", "'ahead'", "''", millis(nowUnix + 299), u"ahead"_s},
        {"'ses-01'", "'hyphen'", "''", recent, std::nullopt},
        {"'Ses_01'", "'upper'", "''", recent, std::nullopt},
        {"'ses_é'", "'accent'", "''", recent, std::nullopt},
        {"'ses" + std::string(158, 'a') + "'", "'long'", "''", recent, std::nullopt},
        {"'ses_zwj'", "'a' || char(8205) || 'b'", "''", recent, std::nullopt},
        {"'ses_relative'", "'relative'", "'work/app'", recent, std::nullopt},
        // A leading byte-order mark is a character of the stored text, not an encoding mark.
        {"'\xEF\xBB\xBFses_marked'", "'marked id'", "''", recent, std::nullopt},
        {"'ses_marked_title'", "'\xEF\xBB\xBFT'", "''", recent, std::nullopt},
        {"'ses_marked_cwd'", "'marked cwd'", "'\xEF\xBB\xBF/work/app'", recent, std::nullopt},
        {"'ses_zero'", "'zero'", "''", "0", std::nullopt},
        {"'ses_negative'", "'negative'", "''", "-5", std::nullopt},
        {"'ses_ahead_301'", "'ahead'", "''", millis(nowUnix + 301), std::nullopt},
        {"'ses_text_time'", "'text'", "''", "'" + recent + "'", std::nullopt},
    };
    for (const Row& each : rows)
        row(database, "session_v2", each.id, each.title, each.directory, each.updated);

    // The limit is far above the 17 rows, so a missing session can only mean a skipped row.
    const LocalDirectorySnapshot snapshot = reader(500).read(AgentProvider::openCode, now);
    int skipped = 0;
    for (const Row& each : rows) {
        // Strips the SQL quotes, so "'ses-01'" becomes ses-01. This works because each id here is
        // a plain quoted literal.
        const QString id = qs(each.id).mid(1).chopped(1);
        const AgentSession* session = find(snapshot, id);
        if (!each.expectedTitle) {
            ++skipped;
            EXPECT_EQ(session, nullptr) << each.id;
            continue;
        }
        ASSERT_NE(session, nullptr) << each.id;
        EXPECT_EQ(session->title, *each.expectedTitle);
    }
    // Of the 17 rows 4 are kept, so 13 must be counted as skipped.
    EXPECT_EQ(snapshot.skippedFiles, skipped);
    EXPECT_TRUE(snapshot.retainMissingCachedSessionsOnPartialRead);

    // Both sessions looked up from here on were asserted to exist in the loop above, so they are
    // dereferenced without another check.
    const AgentSession* withProject = find(snapshot, u"ses_01HZX9"_s);
    EXPECT_EQ(withProject->projectName, u"app"_s);
    // A missing key becomes an empty string, which fails the expectation where value() would
    // throw.
    EXPECT_TRUE(withProject->workspaceKey.value_or(QString()).startsWith(u"p-"));
    EXPECT_DOUBLE_EQ(withProject->updatedAt, now - 60);
    const AgentSession* withoutProject = find(snapshot, u"ses_blank_title"_s);
    EXPECT_EQ(withoutProject->projectName, LuneL(u"项目未提供"_s));
    EXPECT_EQ(withoutProject->workspaceKey, std::nullopt);
}

TEST_F(OpenCodeSessionsTest, PrefersTheNewerTableAndTheNewerDatabase)
{
    const std::string older = root() + "/opencode.db";
    const std::string newer = root() + "/opencode-v2.db";
    for (const std::string& database : {older, newer}) {
        table(database, "session_v2");
        table(database, "session");
    }
    // In one database the copy in session_v2 wins; a NULL title counts as missing only in session.
    row(older, "session", "'ses_same_db'", "'from session'", "''", millis(nowUnix - 10));
    // This copy is ten seconds older than the one in session and still wins: within one database
    // the table decides, not the time.
    row(older, "session_v2", "'ses_same_db'", "'from session_v2'", "''", millis(nowUnix - 20));
    row(older, "session", "'ses_null'", "NULL", "''", millis(nowUnix - 10));
    // Across the databases: equal times keep opencode-v2.db, a later time wins.
    row(newer, "session_v2", "'ses_tie'", "'v2 database'", "''", millis(nowUnix - 30));
    row(older, "session_v2", "'ses_tie'", "'old database'", "''", millis(nowUnix - 30));
    row(newer, "session_v2", "'ses_later'", "'v2 database'", "''", millis(nowUnix - 40));
    // Five seconds old against forty, so this copy wins although it is in opencode.db.
    row(older, "session_v2", "'ses_later'", "'old database'", "''", millis(nowUnix - 5));

    const LocalDirectorySnapshot snapshot = reader().read(AgentProvider::openCode, now);
    // Seven rows make three sessions. The three losing copies are not counted as skipped; the one
    // skipped row is ses_null.
    ASSERT_EQ(snapshot.sessions.size(), 3);
    EXPECT_EQ(find(snapshot, u"ses_same_db"_s)->title, u"from session_v2"_s);
    EXPECT_EQ(find(snapshot, u"ses_tie"_s)->title, u"v2 database"_s);
    EXPECT_EQ(find(snapshot, u"ses_later"_s)->title, u"old database"_s);
    EXPECT_EQ(snapshot.skippedFiles, 1);
    // Newest first: ses_later is 5 s old, ses_same_db 20 s by its winning copy, and ses_tie 30 s.
    EXPECT_EQ(snapshot.sessions.first().id, u"local-directory:opencode:ses_later"_s);
}

TEST_F(OpenCodeSessionsTest, KeepsTheNewestWithinTheLimit)
{
    const std::string database = root() + "/opencode.db";
    table(database, "session_v2");
    // Session 1 is the newest and session 3 the oldest, so a limit of 2 must leave out session 3
    // and report the list as limited.
    for (int index = 1; index <= 3; ++index)
        row(database, "session_v2", "'ses_" + std::to_string(index) + "'", "'t'", "''",
            millis(nowUnix - index));
    const LocalDirectorySnapshot snapshot = reader(2).read(AgentProvider::openCode, now);
    ASSERT_EQ(snapshot.sessions.size(), 2);
    EXPECT_EQ(snapshot.sessions.at(0).id, u"local-directory:opencode:ses_1"_s);
    EXPECT_EQ(snapshot.sessions.at(1).id, u"local-directory:opencode:ses_2"_s);
    EXPECT_TRUE(snapshot.limited);
}

TEST_F(OpenCodeSessionsTest, RefusesDatabasesItCannotRead)
{
    struct Row
    {
        std::string schema;
        Case expected;
    };
    // In turn: a table under an unknown name, a known table without its directory column, and a
    // table whose only row is invalid. The last shows that a read which skips everything fails and
    // does not return an empty list.
    for (const Row& each : {
             Row{"CREATE TABLE sessions(id TEXT, title TEXT, directory TEXT, time_updated);",
                 Case::unsupportedFormat},
             Row{"CREATE TABLE session(id TEXT, title TEXT, time_updated);", Case::unsupportedFormat},
             Row{"CREATE TABLE session(id TEXT, title TEXT, directory TEXT, time_updated);"
                 "INSERT INTO session VALUES ('bad-id', 't', '', 1);",
                 Case::invalidSessionMetadata},
         }) {
        // The second and third schemas both create a table named session, which would clash in one
        // file. Removing a file that is not there is no error, so the first round works too.
        std::filesystem::remove(root() + "/opencode.db");
        test::execute(root() + "/opencode.db", each.schema);
        EXPECT_EQ(failureOf([&] { reader().read(AgentProvider::openCode, now); }), each.expected)
            << each.schema;
    }
}

TEST_F(OpenCodeSessionsTest, ReadsTheOlderLayoutOfSessionFiles)
{
    const std::string project = root() + "/storage/session/project";
    std::filesystem::create_directories(project);
    const auto session = [&](const std::string& id, double unixSeconds) {
        return R"({"id":")" + id + R"(","title":"t )" + id +
               R"(","directory":"/work/app","time":{"updated":)" + millis(unixSeconds) + "}}";
    };
    // Names and ages run in different orders, b being the newest, then c, then a, so sorting by
    // name would not pass.
    test::writeFile(project + "/a.json", session("ses_a", nowUnix - 3));
    test::writeFile(project + "/b.jsonl", session("ses_b", nowUnix - 1));
    test::writeFile(project + "/c.json", session("ses_c", nowUnix - 2));
    test::writeFile(project + "/broken.json", "{");
    test::writeFile(project + "/notes.txt", "not a session");
    // The trailing spaces are valid JSON, so only the size of over 300 KiB can rule this file out.
    // It is also the newest and would come first if it were read.
    test::writeFile(project + "/large.json", session("ses_large", nowUnix) + std::string(300 * 1024, ' '));
    // Following this link would reach the same files a second time, and the skipped count would no
    // longer be 2.
    std::filesystem::create_directory_symlink(project, root() + "/storage/session/linked");

    const LocalDirectorySnapshot snapshot = reader().read(AgentProvider::openCode, now);
    ASSERT_EQ(snapshot.sessions.size(), 3);
    EXPECT_EQ(snapshot.sessions.at(0).title, u"t ses_b"_s);
    EXPECT_EQ(snapshot.sessions.at(2).title, u"t ses_a"_s);
    // broken.json and large.json count as skipped; notes.txt has another extension and is ignored
    // without being counted.
    EXPECT_EQ(snapshot.skippedFiles, 2);

    // What remains is broken.json and the ignored notes.txt, so no valid session is left and the
    // read has to fail.
    for (const char* name : {"a.json", "b.jsonl", "c.json", "large.json"})
        std::filesystem::remove(project + "/" + name);
    EXPECT_EQ(failureOf([&] { reader().read(AgentProvider::openCode, now); }), Case::invalidSessionMetadata);
}

TEST_F(OpenCodeSessionsTest, HonoursTheDatabaseVariable)
{
    std::filesystem::create_directories(m_home.file("elsewhere/real"));
    // The database lies outside data/opencode, so only OPENCODE_DB can lead the reader to it.
    const std::string database = m_home.file("elsewhere/real/chosen.db");
    table(database, "session_v2");
    row(database, "session_v2", "'ses_chosen'", "'chosen'", "''", millis(nowUnix - 1));
    std::filesystem::create_directory_symlink(m_home.file("elsewhere/real"), m_home.file("elsewhere/linked"));

    const auto read = [&](const std::string& value, LocalSessionDirectoryReader::Environment extra = {}) {
        extra.insert(u"OPENCODE_DB"_s, qs(value));
        return reader(200, extra).read(AgentProvider::openCode, now);
    };
    const LocalDirectorySnapshot snapshot = read(database);
    ASSERT_EQ(snapshot.sessions.size(), 1);
    // Nothing was skipped here; ValidatesEveryRow expects true after skipping 13 rows.
    EXPECT_FALSE(snapshot.retainMissingCachedSessionsOnPartialRead);
    // The path leads to the very database just read, but through a linked directory, and that
    // alone gets it refused.
    EXPECT_EQ(failureOf([&] { read(m_home.file("elsewhere/linked/chosen.db")); }), Case::unsafePath);
    EXPECT_EQ(failureOf([&] { read(m_home.file("elsewhere/real/missing.db")); }), Case::missingData);

    // These two readers differ only in OPENCODE_DB. With a relative data directory the failure is
    // missing data, and a relative database path as well turns it into an unsupported location.
    const LocalSessionDirectoryReader relativeData(qs(m_home.path()), {{u"XDG_DATA_HOME"_s, u"data"_s}}, 200);
    EXPECT_EQ(failureOf([&] { relativeData.read(AgentProvider::openCode, now); }), Case::missingData);
    const LocalSessionDirectoryReader relativeBoth(
        qs(m_home.path()), {{u"XDG_DATA_HOME"_s, u"data"_s}, {u"OPENCODE_DB"_s, u"a.db"_s}}, 200);
    EXPECT_EQ(failureOf([&] { relativeBoth.read(AgentProvider::openCode, now); }),
              Case::unsupportedDatabaseLocation);
}

} // namespace
} // namespace ferrolune::openCodeSessionsTest
