/*
 * Runs the session directory reader over temporary DeepSeek Harness homes and checks which
 * sessions it lists, in which order and under which title. log() creates dated session logs,
 * cache() puts a projection beside them, and read() then scans the home with a fixed present time.
 * The cases cover the choice among log generations, sessions hidden by the caches, fallback
 * titles, links, future dates and limits. Files must be in place before read() is called, since
 * each call builds a new reader.
 */
#include "../SessionsTestSupport.h"
#include "core/model/ProjectWorkspace.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/harness/DeepSeekHarnessSessionReader.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace ferrolune::deepSeekHarnessSessionsTest {
using namespace Qt::StringLiterals;

namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::qs;
using Reader = LocalSessionDirectoryReader;

using test::now;
using test::nowUnix;

TEST(DeepSeekHarnessLogNames, Generations)
{
    struct Row
    {
        QString name;
        std::optional<int> generation;
    };
    // A name without a version is generation 0. A version has one to four digits without a leading
    // zero, so v9999 is read while v01 and v12345 are not. The case of letters matters, and the
    // ending must be .jsonl or .jsonl.zstd.
    for (const Row& row : {
             Row{u"session.jsonl"_s, 0},
             Row{u"session.jsonl.zstd"_s, 0},
             Row{u"session.v0.jsonl"_s, 0},
             Row{u"session.v3.jsonl.zstd"_s, 3},
             Row{u"session.v9999.jsonl"_s, 9999},
             Row{u"session.v01.jsonl"_s, std::nullopt},
             Row{u"session.v12345.jsonl"_s, std::nullopt},
             Row{u"session.v.jsonl"_s, std::nullopt},
             Row{u"session.v2.json"_s, std::nullopt},
             Row{u"session.v2.jsonl.gz"_s, std::nullopt},
             Row{u"Session.jsonl"_s, std::nullopt},
             Row{u"session.JSONL"_s, std::nullopt},
             Row{u"sessions.jsonl"_s, std::nullopt},
             Row{u"notes.txt"_s, std::nullopt},
         })
        EXPECT_EQ(DeepSeekHarnessSessionReader::logGeneration(row.name), row.generation)
            << row.name.toStdString();
}

class DeepSeekHarnessSessionsTest : public ::testing::Test
{
protected:
    // The environment is empty by default, so DSH_HOME from the machine running the test has no
    // part in it and the .dsh folder of the temporary home is read.
    LocalDirectorySnapshot read(int limit = 200, const Reader::Environment& environment = {}) const
    {
        return Reader(qs(m_home.path()), environment, limit).read(AgentProvider::deepSeekHarness, now);
    }

    // A log file of the session `id` in `project`, modified `age` seconds before now.
    void log(const std::string& id, const std::string& name = "session.jsonl", double age = 60,
             const std::string& project = "--Users-me-app--") const
    {
        const std::string path = m_home.file(".dsh/sessions/" + project + "/" + id + "/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::writeFile(path, "{}\n");
        // The time must be set after writing, which would otherwise reset it to the real clock. A
        // negative age puts the log in the future.
        test::setModified(path, nowUnix - age);
    }

    // `record` is the JSON value of the record member, braces included. The file is named after
    // the session ID alone, so logs of one ID in several projects share it.
    void cache(const std::string& id, const std::string& record) const
    {
        const std::string path = m_home.file(".dsh/storages/session_projcache/sessions/" + id + ".json");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::writeFile(path, R"({"version":7,"record":)" + record + "}");
    }

    static QString sessionID(const std::string& id)
    {
        // The project is not part of the ID, so the same session directory name in two projects
        // gives one identity.
        return u"local-directory:deepseek-harness:"_s + qs(id);
    }

    test::TemporaryDirectory m_home;
};

TEST_F(DeepSeekHarnessSessionsTest, TheNewestLogGenerationDecides)
{
    // Generation 3 replaces generation 0 here, so the session takes the time of the compressed
    // log, 50 seconds ago.
    log("compressed", "session.jsonl", 100);
    log("compressed", "session.v3.jsonl.zstd", 50);
    // Both names mean generation 0. The plain name wins even though the v0 file is newer, so the
    // expected time is 30 seconds ago and not 20.
    log("tie", "session.jsonl", 30);
    log("tie", "session.v0.jsonl", 20);
    // Generation 5 is a well-formed name but is not listed; it accounts for the one skipped file.
    // The misnamed logs and the notes are passed over without being counted.
    log("future-format", "session.v5.jsonl");
    log("misnamed", "session.v01.jsonl");
    log("misnamed", "session.v12345.jsonl");
    log("notes", "notes.txt");

    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 2);
    EXPECT_EQ(snapshot.sessions[0].id, sessionID("tie"));
    EXPECT_DOUBLE_EQ(unixFromInstant(snapshot.sessions[0].updatedAt), nowUnix - 30);
    EXPECT_EQ(snapshot.sessions[1].id, sessionID("compressed"));
    EXPECT_DOUBLE_EQ(unixFromInstant(snapshot.sessions[1].updatedAt), nowUnix - 50);
    EXPECT_EQ(snapshot.skippedFiles, 1);
    EXPECT_FALSE(snapshot.limited);
}

TEST_F(DeepSeekHarnessSessionsTest, OnlyProjectAndSessionDirectoriesCount)
{
    // A project directory needs two hyphens at both ends, so only --x-- counts and s1 is found
    // once.
    for (const char* project : {"--x--", "--x-", "-a--"})
        log("s1", "session.jsonl", 60, project);
    // A space or a dot makes a directory name invalid as a session ID, so these two logs are
    // ignored and not reported as skipped.
    log("my session");
    log("a.b");
    // A plain file with a project's name, an empty session directory and a link to a real session
    // directory must all be passed over in silence.
    test::writeFile(m_home.file(".dsh/sessions/--a--"), "");
    std::filesystem::create_directories(m_home.file(".dsh/sessions/--Users-me-app--/linked-target"));
    std::filesystem::create_directory_symlink(m_home.file(".dsh/sessions/--x--/s1"),
                                              m_home.file(".dsh/sessions/--Users-me-app--/linked"));

    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 1);
    EXPECT_EQ(snapshot.sessions.first().id, sessionID("s1"));
    EXPECT_EQ(snapshot.skippedFiles, 0);
}

TEST_F(DeepSeekHarnessSessionsTest, ArchivedChildAndBlankSessionsAreLeftOut)
{
    // Ages ten seconds apart fix the order of the list, so the index checks below do not depend on
    // how the directory is walked.
    log("parent", "session.jsonl", 10);
    log("child", "session.jsonl", 20);
    log("archived", "session.jsonl", 30);
    log("blank", "session.jsonl", 40);
    log("session-0123456789ab", "session.jsonl", 50);
    log("abc", "session.jsonl", 60);
    cache(
        "parent",
        R"({"identity":{"cwd":"/Users/me/app"},"rows":{"subagentCatalog":{"ver":3,"val":{"head":{"values":[{"childId":"child"}]}}}}})");
    cache("blank", R"({"rows":{"sessionListMetadata":{"ver":1,"val":{"blank":true}}}})");
    cache("session-0123456789ab", R"({"identity":{"cwd":"/Users/me/app"}})");
    // The directory is relative and the title is only white space, so neither is usable and the
    // session falls back to the provider's name.
    cache("abc", R"({"identity":{"cwd":"src/app"},"rows":{"title":{"ver":1,"val":"  \n"}}})");
    test::writeFile(m_home.file(".dsh/storages/workspace.json"),
                    R"({"global":{"archivedSessionIds":["archived"]}})");

    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 3);
    EXPECT_EQ(snapshot.sessions[0].id, sessionID("parent"));
    EXPECT_EQ(snapshot.sessions[0].title, u"app · parent"_s);
    EXPECT_EQ(snapshot.sessions[0].projectName, u"app"_s);
    EXPECT_TRUE(snapshot.sessions[0].workspaceKey.has_value());
    // The fallback drops the "session-" prefix and keeps eight characters of the rest:
    // session-0123456789ab becomes 01234567.
    EXPECT_EQ(snapshot.sessions[1].title, u"app · 01234567"_s);
    EXPECT_EQ(snapshot.sessions[2].title, u"DeepSeek Harness · abc"_s);
    EXPECT_EQ(snapshot.sessions[2].projectName, u"DeepSeek Harness"_s);
    EXPECT_FALSE(snapshot.sessions[2].workspaceKey.has_value());
    EXPECT_EQ(snapshot.sessions[2].provider, AgentProvider::deepSeekHarness);
    // A child's record and a blank session hold no conversation of their own; the archived one
    // was put away by the user.
    EXPECT_EQ(snapshot.emptyFiles, 2);
    EXPECT_EQ(snapshot.skippedFiles, 0);

    // Without the caches nothing marks a session as child, blank or archived, so all six logs are
    // listed. The cache written next recreates the folders it needs.
    std::filesystem::remove_all(m_home.file(".dsh/storages"));
    const QString home = SessionText::systemHome();
    cache("abc", R"({"identity":{"cwd":")" + home.toStdString() + R"("}})");
    const LocalDirectorySnapshot uncached = read();
    ASSERT_EQ(uncached.sessions.size(), 6);
    EXPECT_EQ(uncached.sessions[4].title, u"DeepSeek Harness · 01234567"_s);
    // The user's home directory still lends its name to the session, but it is no project: the key
    // is the special one and no path is given.
    EXPECT_EQ(uncached.sessions[5].projectName, SessionText::lastPathComponent(home));
    EXPECT_EQ(uncached.sessions[5].workspaceKey, ProjectWorkspace::notAProjectKey);
    EXPECT_FALSE(uncached.sessions[5].workspacePath.has_value());
}

TEST_F(DeepSeekHarnessSessionsTest, AHomeOfOnlyChildAndBlankSessionsIsReadWithNothingToList)
{
    log("parent", "session.jsonl", 10);
    log("child", "session.jsonl", 20);
    // A blank session whose sub-agent ran.
    cache("parent", R"({"rows":{"sessionListMetadata":{"ver":1,"val":{"blank":true}},)"
                    R"("subagentCatalog":{"ver":3,"val":{"head":{"values":[{"childId":"child"}]}}}}})");
    // The blank session is left out itself, yet its catalog still hides the child. Both count as
    // empty, and the read succeeds with nothing listed instead of failing.
    EXPECT_EQ(test::outcomeOf([&] { return read(); }), "sessions=0 skipped=0 empty=2");
}

TEST_F(DeepSeekHarnessSessionsTest, StoredTextsAreKeptAsStored)
{
    // A leading byte-order mark is part of the text: it names no other session and makes no
    // path absolute. Characters a title may not hold stay out of the fallback title.
    cache("parent", R"({"identity":{"cwd":"\uFEFF/Users/me/app"},"rows":{"title":{"ver":1,"val":"\uFEFFT"},)"
                    R"("subagentCatalog":{"ver":3,"val":{"head":{"values":[{"childId":"\uFEFFchild"}]}}}}})");
    // The project name keeps the NUL and the zero-width space as stored, while the fallback title
    // made from it loses both and reads "app".
    cache("nul", R"({"identity":{"cwd":"/Users/me/a\u0000pp\u200B"}})");
    test::writeFile(m_home.file(".dsh/storages/workspace.json"),
                    R"({"global":{"archivedSessionIds":["\uFEFFarchived"]}})");
    struct Row
    {
        std::string id;
        QString title;
        QString projectName;
    };
    const Row rows[] = {
        {"parent", u"DeepSeek Harness · parent"_s, u"DeepSeek Harness"_s},
        {"child", u"DeepSeek Harness · child"_s, u"DeepSeek Harness"_s},
        {"archived", u"DeepSeek Harness · archived"_s, u"DeepSeek Harness"_s},
        {"nul", u"app · nul"_s, u"a"_s + QChar(0) + u"pp"_s + QChar(0x200B)},
    };
    // The ages come out as 20, 30, 40 and 50 seconds, so the newest-first list has the same order
    // as the rows and can be compared by index.
    double age = 10;
    for (const Row& row : rows)
        log(row.id, "session.jsonl", age += 10);

    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), std::ssize(rows));
    for (qsizetype index = 0; index < snapshot.sessions.size(); ++index) {
        const Row& row = rows[index];
        EXPECT_EQ(snapshot.sessions[index].id, sessionID(row.id));
        EXPECT_EQ(snapshot.sessions[index].title, row.title) << row.id;
        EXPECT_EQ(snapshot.sessions[index].projectName, row.projectName) << row.id;
    }
}

TEST_F(DeepSeekHarnessSessionsTest, ALogFromTheFutureIsSkipped)
{
    // The log lies ten minutes ahead. As the only log it makes the read fail; beside a usable one
    // it is merely counted as skipped.
    log("future", "session.jsonl", -600);
    EXPECT_EQ(failureOf([&] { read(); }), Case::invalidSessionMetadata);
    log("present");
    const LocalDirectorySnapshot snapshot = read();
    EXPECT_EQ(snapshot.sessions.size(), 1);
    EXPECT_EQ(snapshot.skippedFiles, 1);
}

TEST_F(DeepSeekHarnessSessionsTest, TheRootMustBeARealDirectoryWithSessions)
{
    // No .dsh folder exists yet, which is reported as missing data and not as an empty list.
    EXPECT_EQ(failureOf([&] { read(); }), Case::missingData);
    log("s1");
    // A relative DSH_HOME is missing data although the default folder now holds a session, so
    // there is no silent return to the default.
    EXPECT_EQ(failureOf([&] { read(200, {{u"DSH_HOME"_s, u"relative/dsh"_s}}); }), Case::missingData);
    std::filesystem::rename(m_home.file(".dsh"), m_home.file("dsh-data"));
    // The data is the same, but a root that is itself a link is refused. Naming the real directory
    // through DSH_HOME reads it.
    std::filesystem::create_directory_symlink(m_home.file("dsh-data"), m_home.file(".dsh"));
    EXPECT_EQ(failureOf([&] { read(); }), Case::unsafePath);
    EXPECT_EQ(read(200, {{u"DSH_HOME"_s, qs(m_home.file("dsh-data"))}}).sessions.size(), 1);

    // Whether the sessions folder is there is asked through links: one that leads nowhere is none.
    std::filesystem::remove(m_home.file(".dsh"));
    std::filesystem::create_directories(m_home.file(".dsh"));
    std::filesystem::create_directory_symlink(m_home.file("nowhere"), m_home.file(".dsh/sessions"));
    EXPECT_EQ(failureOf([&] { read(); }), Case::missingData);
}

TEST_F(DeepSeekHarnessSessionsTest, TheSameIdInTwoProjectsKeepsTheNewest)
{
    // Both logs have the ID s1, so one session remains, with the later time of the copy in --b--.
    log("s1", "session.jsonl", 100, "--a--");
    log("s1", "session.jsonl", 10, "--b--");
    log("s2", "session.jsonl", 50, "--a--");
    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 2);
    EXPECT_EQ(snapshot.sessions[0].id, sessionID("s1"));
    EXPECT_DOUBLE_EQ(unixFromInstant(snapshot.sessions[0].updatedAt), nowUnix - 10);
    EXPECT_EQ(snapshot.sessions[1].id, sessionID("s2"));
}

TEST_F(DeepSeekHarnessSessionsTest, TheLimitKeepsTheLatestLogsAndPromptsMoveTheTime)
{
    log("older", "session.jsonl", 100);
    log("newer", "session.jsonl", 50);
    // A prompt 200 seconds ahead is accepted and becomes the session's time. The one 400 seconds
    // ahead for the other session is too far off and is ignored.
    cache("older", R"({"rows":{"sessionListMetadata":{"ver":1,"val":{"lastPromptAt":)" +
                       std::to_string(static_cast<long long>((nowUnix + 200) * 1000)) + "}}}}");
    cache("newer", R"({"rows":{"sessionListMetadata":{"ver":1,"val":{"lastPromptAt":)" +
                       std::to_string(static_cast<long long>((nowUnix + 400) * 1000)) + "}}}}");

    // The cut is made by the time of the log file, before prompts count: "newer" stays although
    // the prompt would put "older" first.
    const LocalDirectorySnapshot cut = read(1);
    ASSERT_EQ(cut.sessions.size(), 1);
    EXPECT_EQ(cut.sessions.first().id, sessionID("newer"));
    EXPECT_TRUE(cut.limited);

    const LocalDirectorySnapshot all = read();
    ASSERT_EQ(all.sessions.size(), 2);
    // With room for both, the prompt decides the order: "older" stands at 200 seconds ahead and
    // "newer" keeps its log's time, 50 seconds ago.
    EXPECT_EQ(all.sessions[0].id, sessionID("older"));
    EXPECT_DOUBLE_EQ(unixFromInstant(all.sessions[0].updatedAt), nowUnix + 200);
    EXPECT_DOUBLE_EQ(unixFromInstant(all.sessions[1].updatedAt), nowUnix - 50);
}

} // namespace
} // namespace ferrolune::deepSeekHarnessSessionsTest
