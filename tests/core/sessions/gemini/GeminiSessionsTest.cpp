/*
 * Writes Gemini CLI chats into a temporary home and checks what LocalSessionDirectoryReader makes
 * of them: titles, order, counts of skipped and empty files, and the failure reported when nothing
 * can be listed. The helper chat writes a file and sets its age, and read then takes a snapshot
 * with a newly built reader, so nothing is carried over from one read to the next. Ages count back
 * from a fixed moment that is also handed to the reader, which keeps the results independent of
 * the clock.
 */
#include "../SessionsTestSupport.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/common/LocalDirectoryFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ferrolune::geminiSessionsTest {
using namespace Qt::StringLiterals;

namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::qs;

using test::now;
using test::nowUnix;

const std::string sessionA = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string sessionB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// The extra text goes right before the closing brace, so it must bring its own leading comma. The
// first eight characters of the projectHash return in the expected project name, "abcdef01".
std::string metadata(const std::string& sessionId, const std::string& extra = {})
{
    return R"({"sessionId":")" + sessionId + R"(","projectHash":"abcdef0123456789")" + extra + "}";
}

class GeminiSessionsTest : public ::testing::Test
{
protected:
    LocalDirectorySnapshot read(int limit = 200) const
    {
        return LocalSessionDirectoryReader(qs(m_home.path()), {}, limit).read(AgentProvider::geminiCLI, now);
    }

    // Writes a chat file below the first data root and dates it `age` seconds before now.
    std::string chat(const std::string& relative, const std::string& content, double age = 60,
                     const std::string& root = ".gemini") const
    {
        const std::string path = m_home.file(root + "/tmp/" + relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::writeFile(path, content);
        // Comes after the write, which would otherwise set the time anew. A negative age dates the
        // file into the future.
        test::setModified(path, nowUnix - age);
        return path;
    }

    test::TemporaryDirectory m_home;
};

TEST_F(GeminiSessionsTest, TakesTheSummaryFromTheLogInOrder)
{
    struct Row
    {
        std::string log;
        QString title;
    };
    // In the second row the update precedes the session and so has nothing to change; the title
    // falls back to the first eight characters of the id. In the third, a later session line
    // without a summary drops "first". In the fourth, the broken line is passed over, and a
    // summary of mere white space replaces "first" but gives no title.
    const std::string update = R"({"$set":{"summary":"Refactor parser"}})";
    for (const Row& row : {
             Row{metadata(sessionA) + "\n" + update + "\n", u"Refactor parser"_s},
             Row{update + "\n" + metadata(sessionA) + "\n", u"Gemini CLI · 0f8fad5b"_s},
             Row{metadata(sessionA, R"(,"summary":"first")") + "\n\n" + metadata(sessionA) + "\n",
                 u"Gemini CLI · 0f8fad5b"_s},
             Row{metadata(sessionA, R"(,"summary":"first")") + "\nnot json\n" +
                     R"({"$set":{"summary":" \t "}})" + "\n",
                 u"Gemini CLI · 0f8fad5b"_s},
         }) {
        std::filesystem::remove_all(m_home.file(".gemini"));
        chat("hash/chats/session.jsonl", row.log);
        const LocalDirectorySnapshot snapshot = read();
        ASSERT_EQ(snapshot.sessions.size(), 1) << row.log;
        EXPECT_EQ(snapshot.sessions.first().title, row.title) << row.log;
        EXPECT_EQ(snapshot.sessions.first().projectName, u"Gemini · abcdef01"_s);
        // The id comes from the provider and the file's path, not from the sessionId inside the
        // file.
        EXPECT_EQ(snapshot.sessions.first().id,
                  LocalDirectoryFiles::identifier(AgentProvider::geminiCLI,
                                                  qs(m_home.file(".gemini/tmp/hash/chats/session.jsonl"))));
    }
}

TEST_F(GeminiSessionsTest, SkipsFilesThatDescribeNoListableSession)
{
    chat("hash/chats/good.json", metadata(sessionA, R"(,"summary":"kept")"));
    // Files whose records were left unread.
    const std::vector<std::string> skipped{
        metadata("not-a-uuid"),
        R"({"sessionId":")" + sessionB + R"("})",
        R"({"sessionId":")" + sessionB + R"(","projectHash":")" + std::string(129, 'h') + R"("})",
        R"({"sessionId":7})",
        "{",
    };
    for (std::size_t index = 0; index < skipped.size(); ++index)
        chat("hash/chats/skipped-" + std::to_string(index) + ".json", skipped[index]);
    // Valid content dated 301 seconds ahead, so only its time can be the reason to skip it.
    chat("hash/chats/future.json", metadata(sessionB), -301);
    // The padding is legal JSON white space, so the size alone, a little over 2 MiB, rules this
    // file out.
    chat("hash/chats/large.json", metadata(sessionB) + std::string(2 * 1024 * 1024, ' '));
    // Read, but holding no conversation to list: a subagent's record, a file that is no chat,
    // a project folder without chats.
    chat("hash/chats/subagent.json", metadata(sessionB, R"(,"kind":"subagent")"));
    chat("hash/chats/notes.txt", "not a chat");
    std::filesystem::create_directories(m_home.file(".gemini/tmp/other"));

    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 1);
    EXPECT_EQ(snapshot.sessions.first().title, u"kept"_s);
    // The five entries of the list plus the future and the large file make 7. The .txt file and
    // the folder without chats count neither here nor as empty.
    EXPECT_EQ(snapshot.skippedFiles, static_cast<int>(skipped.size()) + 2);
    // Of those, only the subagent's record is a log.
    EXPECT_EQ(snapshot.emptyFiles, 1);
}

TEST_F(GeminiSessionsTest, RefusesUnsafeProjectFoldersAndPassesOverBin)
{
    chat("hash/chats/good.json", metadata(sessionA));
    std::filesystem::create_directories(m_home.file(".gemini/tmp/bin"));
    EXPECT_EQ(read().sessions.size(), 1);

    // A plain file among the project folders fails the whole read instead of being skipped. It is
    // removed again below, so that the next failure can come only from the link.
    test::writeFile(m_home.file(".gemini/tmp/README"), "about");
    EXPECT_EQ(failureOf([&] { read(); }), Case::unsafePath);
    std::filesystem::remove(m_home.file(".gemini/tmp/README"));

    // The target is a good chat in the same folder, so it is being a link that gets it refused,
    // not where it points.
    std::filesystem::create_symlink(m_home.file(".gemini/tmp/hash/chats/good.json"),
                                    m_home.file(".gemini/tmp/hash/chats/linked.json"));
    EXPECT_EQ(failureOf([&] { read(); }), Case::unsafePath);
}

TEST_F(GeminiSessionsTest, KeepsTheLatestCopyOfASessionAcrossRoots)
{
    chat("one/chats/a.json", metadata(sessionA, R"(,"summary":"older")"), 100);
    // The same session id in upper case, in another root and another kind of file, still counts as
    // a copy. The one aged 10 seconds wins over the one aged 100.
    chat("two/chats/a.jsonl", metadata(qs(sessionA).toUpper().toStdString(), R"(,"summary":"newer")"), 10,
         ".cache/.gemini");
    // Both copies are 50 seconds old; on such a tie the one from the first root stays.
    chat("one/chats/b.json", metadata(sessionB, R"(,"summary":"tie first")"), 50);
    chat("two/chats/b.json", metadata(sessionB, R"(,"summary":"tie second")"), 50, ".cache/.gemini");

    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 2);
    EXPECT_EQ(snapshot.sessions.at(0).title, u"newer"_s);
    EXPECT_EQ(snapshot.sessions.at(1).title, u"tie first"_s);
}

TEST_F(GeminiSessionsTest, OrdersNewestFirstThenByIDAndKeepsTheLimit)
{
    for (int index = 0; index < 5; ++index) {
        const std::string id = "0f8fad5b-d9cb-469f-a165-00000000000" + std::to_string(index);
        // Ages are 10, 10, 22, 23 and 24 seconds, so a limit of 3 keeps the two equal ones and the
        // one aged 22.
        chat("hash/chats/" + std::to_string(index) + ".json", metadata(id), index < 2 ? 10 : 20 + index);
    }
    const LocalDirectorySnapshot snapshot = read(3);
    ASSERT_EQ(snapshot.sessions.size(), 3);
    EXPECT_TRUE(snapshot.limited);
    // Ids derive from paths, so which of the two equally old files comes first is not known here;
    // the test compares their ids with each other instead.
    EXPECT_LT(snapshot.sessions.at(0).id, snapshot.sessions.at(1).id);
    EXPECT_DOUBLE_EQ(snapshot.sessions.at(0).updatedAt, snapshot.sessions.at(1).updatedAt);
    EXPECT_DOUBLE_EQ(snapshot.sessions.at(2).updatedAt, now - 22);
}

TEST_F(GeminiSessionsTest, ReportsWhyNothingWasRead)
{
    EXPECT_EQ(failureOf([&] { read(); }), Case::missingData);
    // What holds no conversation fails no read: a project folder without chats, a subagent's
    // record, a log with no line yet.
    std::filesystem::create_directories(m_home.file(".gemini/tmp/hash"));
    // Puts a snapshot and a failure alike into text, so that the steps below can compare either in
    // the same way.
    const auto outcome = [&] { return test::outcomeOf([&] { return read(); }); };
    EXPECT_EQ(outcome(), "sessions=0 skipped=0 empty=0");
    chat("hash/chats/subagent.json", metadata(sessionB, R"(,"kind":"subagent")"));
    chat("hash/chats/new.jsonl", "\n");
    EXPECT_EQ(outcome(), "sessions=0 skipped=0 empty=2");
    // Records of a layout this build does not know.
    chat("hash/chats/other.jsonl", R"({"type":"message"})"
                                   "\n");
    // The two empty files are still there, but they no longer make the read succeed once a file
    // has records and none that names a session.
    EXPECT_EQ(outcome(), "unsupportedFormat");
    // A malformed file weighs more: its records could not be read at all.
    chat("hash/chats/garbage.jsonl", "not json\n{\n");
    EXPECT_EQ(outcome(), "invalidSessionMetadata");
    std::filesystem::remove(m_home.file(".gemini/tmp/hash/chats/garbage.jsonl"));
    std::filesystem::remove(m_home.file(".gemini/tmp/hash/chats/other.jsonl"));
    // With both bad logs gone, a single cut-off document is enough to bring the same failure back.
    chat("hash/chats/broken.json", "{");
    EXPECT_EQ(outcome(), "invalidSessionMetadata");

    // The same home that has just given invalidSessionMetadata now reports missingData, so with
    // this pair set the reader does not get as far as the broken file.
    const LocalSessionDirectoryReader sandboxed(qs(m_home.path()), {{u"SANDBOX"_s, u"sandbox-exec"_s}}, 200);
    EXPECT_EQ(failureOf([&] { sandboxed.read(AgentProvider::geminiCLI, now); }), Case::missingData);
}

} // namespace
} // namespace ferrolune::geminiSessionsTest
