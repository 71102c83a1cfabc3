/*
 * Builds Cursor databases in a temporary home and checks which of their composers the directory
 * reader lists as sessions. Tests fill the database through SQL first, then call read() and
 * inspect the snapshot's sessions, skip count and flags. Two layouts are covered, the
 * composerHeaders table and the older cursorDiskKV table with its "composerData:" keys. The last
 * test separates an empty but readable database from one that is missing or has an unknown layout.
 */
#include "../SessionsTestSupport.h"
#include "core/localization/LuneL.h"
#include "core/sessions/LocalSessionDirectoryReader.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ferrolune::cursorSessionsTest {
using namespace Qt::StringLiterals;

namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::numberedUuid;
using test::qs;

using test::now;
using test::nowUnix;

// Gives whole milliseconds as digits, ready to be put into SQL or JSON; a fraction is cut off.
std::string millis(double unixSeconds)
{
    return std::to_string(static_cast<long long>(unixSeconds * 1000));
}

class CursorSessionsTest : public ::testing::Test
{
protected:
    // Makes the directories only, as SQLite creates a missing file but not its parents. Until a
    // test runs its SQL, no database exists.
    CursorSessionsTest()
    {
        std::filesystem::create_directories(m_home.file("config/Cursor/User/globalStorage"));
    }

    std::string database() const { return m_home.file("config/Cursor/User/globalStorage/state.vscdb"); }

    // The configuration directory is passed in explicitly, so the user's own Cursor data is not
    // read. The time is fixed as well, which makes the limits on future stamps exact.
    LocalDirectorySnapshot read(int limit = 200) const
    {
        return LocalSessionDirectoryReader(qs(m_home.path()),
                                           {{u"XDG_CONFIG_HOME"_s, qs(m_home.file("config"))}}, limit)
            .read(AgentProvider::cursor, now);
    }

    void headers() const
    {
        test::execute(database(),
                      "CREATE TABLE composerHeaders(composerId TEXT, value TEXT, lastUpdatedAt INTEGER);");
    }

    // The values are pasted into the statement, so id and json must not contain a single quote.
    // The stamp stands unquoted, which lets a caller pass "NULL" for a row without one. headers()
    // has to run first.
    void header(const std::string& id, const std::string& json, const std::string& stamp) const
    {
        test::execute(database(),
                      "INSERT INTO composerHeaders VALUES ('" + id + "', '" + json + "', " + stamp + ");");
    }

    test::TemporaryDirectory m_home;
};

// Compares ids exactly, case included, and returns null for a composer that is not listed. The
// pointer leads into the snapshot, which must outlive it.
const AgentSession* find(const LocalDirectorySnapshot& snapshot, const std::string& id)
{
    for (const AgentSession& session : snapshot.sessions) {
        if (session.id == u"local-directory:cursor:"_s + qs(id))
            return &session;
    }
    return nullptr;
}

TEST_F(CursorSessionsTest, ReadsComposerHeaders)
{
    headers();
    const std::string recent = millis(nowUnix - 60);
    struct Row
    {
        std::string id, json, stamp;
        std::optional<QString> title; // nothing: not listed
    };
    // A "bc-" prefix makes a separate session even with the same number, as the two rows with 5
    // show. Where the stamp is NULL, the time comes from lastUpdatedAt in the JSON, or from
    // createdAt if that is absent too. A stamp 240 seconds ahead is accepted and one 360 seconds
    // ahead is not.
    const std::vector<Row> rows{
        {numberedUuid(1), R"({"name":"Fix parser","workspaceIdentifier":{"uri":{"fsPath":"/work/app"}}})",
         recent, u"Fix parser"_s},
        {numberedUuid(2), R"({})", recent, LuneL(u"未命名对话"_s)},
        {numberedUuid(3), R"({"name":"   "})", recent, std::nullopt},
        {numberedUuid(4), R"({"name":"draft","isDraft":true})", recent, std::nullopt},
        {"bc-" + numberedUuid(5), R"({"name":"background"})", recent, u"background"_s},
        {numberedUuid(5), R"({"name":"foreground"})", recent, u"foreground"_s},
        {numberedUuid(6).substr(1), R"({"name":"short id"})", recent, std::nullopt},
        {numberedUuid(7), R"({"name":"six minutes ahead"})", millis(nowUnix + 360), std::nullopt},
        {numberedUuid(8), R"({"name":"four minutes ahead"})", millis(nowUnix + 240), u"four minutes ahead"_s},
        {numberedUuid(9), R"({"name":"from json","lastUpdatedAt":)" + millis(nowUnix - 5) + "}", "NULL",
         u"from json"_s},
        {numberedUuid(10), R"({"name":"created","createdAt":)" + millis(nowUnix - 6) + "}", "NULL",
         u"created"_s},
        {numberedUuid(11), R"({"name":"relative","workspaceIdentifier":{"uri":{"fsPath":"work/app"}}})",
         recent, u"relative"_s},
        // A leading byte-order mark is a character of the stored text, not an encoding mark.
        {"\xEF\xBB\xBF" + numberedUuid(12), R"({"name":"marked id"})", recent, std::nullopt},
        {numberedUuid(13), R"({"name":"\uFEFFT"})", recent, std::nullopt},
        {numberedUuid(14),
         R"({"name":"marked project","workspaceIdentifier":{"uri":{"fsPath":"\uFEFF/work/app"}}})", recent,
         u"marked project"_s},
    };
    for (const Row& row : rows)
        header(row.id, row.json, row.stamp);
    // The same composer in upper case is the same session.
    QString upper = qs(numberedUuid(1)).toUpper();
    // Thirty seconds older than the first row, so the newer title "Fix parser" has to win over
    // "again".
    header(upper.toStdString(), R"({"name":"again"})", millis(nowUnix - 90));

    const LocalDirectorySnapshot snapshot = read();
    for (const Row& row : rows) {
        const AgentSession* session = find(snapshot, row.id);
        if (!row.title) {
            EXPECT_EQ(session, nullptr) << row.id;
            continue;
        }
        ASSERT_NE(session, nullptr) << row.id;
        EXPECT_EQ(session->title, *row.title) << row.id;
    }
    // The second spelling is not listed under its own id, nor counted as skipped: the five below
    // are rows 3, 6, 7, 12 and 13.
    EXPECT_EQ(find(snapshot, upper.toStdString()), nullptr);
    // Blank or marked name, short or marked id and the stamp too far ahead; the draft is never counted.
    EXPECT_EQ(snapshot.skippedFiles, 5);
    EXPECT_FALSE(snapshot.retainMissingCachedSessionsOnPartialRead);

    EXPECT_DOUBLE_EQ(find(snapshot, numberedUuid(9))->updatedAt, now - 5);
    EXPECT_DOUBLE_EQ(find(snapshot, numberedUuid(10))->updatedAt, now - 6);
    const AgentSession* project = find(snapshot, numberedUuid(1));
    EXPECT_EQ(project->projectName, u"app"_s);
    EXPECT_TRUE(project->workspaceKey.value_or(QString()).startsWith(u"p-"));
    // A relative path names no project, so the session falls back to "Cursor" with the key "none".
    // Without any workspace, as in row 2, the key is absent instead. The marked path of row 14
    // does not begin with a slash and gets no project name either.
    EXPECT_EQ(find(snapshot, numberedUuid(11))->projectName, u"Cursor"_s);
    EXPECT_EQ(find(snapshot, numberedUuid(11))->workspaceKey, u"none"_s);
    EXPECT_EQ(find(snapshot, numberedUuid(14))->projectName, u"Cursor"_s);
    EXPECT_EQ(find(snapshot, numberedUuid(2))->projectName, u"Cursor"_s);
    EXPECT_EQ(find(snapshot, numberedUuid(2))->workspaceKey, std::nullopt);
    // Sessions are sorted by time with the newest first, and this one is stamped ahead of now.
    EXPECT_EQ(snapshot.sessions.first().title, u"four minutes ahead"_s);
}

TEST_F(CursorSessionsTest, StopsAtTheSessionLimitAndTheRowCap)
{
    headers();
    // Each composer is a second older than the one before, so a limit of 10 must keep the first
    // ten and begin with number 1.
    for (int index = 1; index <= 15; ++index)
        header(numberedUuid(index), R"({"name":"n"})", millis(nowUnix - index));
    const LocalDirectorySnapshot limited = read(10);
    ASSERT_EQ(limited.sessions.size(), 10);
    EXPECT_EQ(limited.sessions.first().id, u"local-directory:cursor:"_s + qs(numberedUuid(1)));
    EXPECT_TRUE(limited.limited);

    // Copies of one composer: 1000 rows are examined in full, a 1001st marks the read limited.
    std::filesystem::remove(database());
    headers();
    // All rows share one id and merge into a single session, far below the limit of 200. Only the
    // cap on rows can therefore set the flag.
    test::execute(database(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
                              "INSERT INTO composerHeaders SELECT '" +
                                  numberedUuid(1) + "', '{\"name\":\"n\"}', " + millis(nowUnix - 1) +
                                  " FROM n;");
    EXPECT_FALSE(read().limited);
    header(numberedUuid(1), R"({"name":"n"})", millis(nowUnix - 1));
    const LocalDirectorySnapshot capped = read();
    EXPECT_EQ(capped.sessions.size(), 1);
    EXPECT_TRUE(capped.limited);
}

TEST_F(CursorSessionsTest, ReadsTheOlderKeyValueLayout)
{
    // The row under "other:" also holds a name but is passed over, because its key does not start
    // with "composerData:".
    test::execute(database(), "CREATE TABLE cursorDiskKV(key TEXT, value BLOB);"
                              "INSERT INTO cursorDiskKV VALUES ('composerData:" +
                                  numberedUuid(1) +
                                  "', '{\"name\":\"old\",\"lastUpdatedAt\":" + millis(nowUnix - 1) +
                                  "}'), ('other:" + numberedUuid(2) + "', '{\"name\":\"x\"}');");
    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 1);
    EXPECT_EQ(snapshot.sessions.first().title, u"old"_s);
    // True for this layout, whereas the header table above gives false.
    EXPECT_TRUE(snapshot.retainMissingCachedSessionsOnPartialRead);
}

TEST_F(CursorSessionsTest, TellsAnEmptyNewLayoutFromNoConversations)
{
    struct Row
    {
        std::string schema;
        std::optional<Case> failure;
    };
    // An empty header table is an error only while the older table still holds a composer; with
    // both empty there are simply no conversations. A database with neither table, or with a
    // header table that lacks lastUpdatedAt, is an unsupported format.
    for (const Row& row : {
             Row{"CREATE TABLE composerHeaders(composerId TEXT, value TEXT, lastUpdatedAt INTEGER);"
                 "CREATE TABLE cursorDiskKV(key TEXT, value BLOB);"
                 "INSERT INTO cursorDiskKV VALUES ('composerData:" +
                     numberedUuid(1) + "', '{}');",
                 Case::unsupportedFormat},
             Row{"CREATE TABLE composerHeaders(composerId TEXT, value TEXT, lastUpdatedAt INTEGER);"
                 "CREATE TABLE cursorDiskKV(key TEXT, value BLOB);",
                 std::nullopt},
             Row{"CREATE TABLE ItemTable(key TEXT, value BLOB);", Case::unsupportedFormat},
             Row{"CREATE TABLE composerHeaders(composerId TEXT, value TEXT);", Case::unsupportedFormat},
         }) {
        // Each schema needs a new file, as creating a table that exists would fail. On the first
        // pass there is nothing to remove, which is no error.
        std::filesystem::remove(database());
        test::execute(database(), row.schema);
        // The inner check matters for the row that expects no failure: the read must return, and
        // return no sessions.
        EXPECT_EQ(failureOf([&] { EXPECT_TRUE(read().sessions.isEmpty()); }), row.failure) << row.schema;
    }
    std::filesystem::remove(database());
    EXPECT_EQ(failureOf([&] { read(); }), Case::missingData);
}

} // namespace
} // namespace ferrolune::cursorSessionsTest
