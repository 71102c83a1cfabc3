// The JSONL walk reading through its memo, and file names that are no UTF-8.
#include "../ReaderDifferential.h"
#include "../SessionsTestSupport.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/common/LocalFile.h"
#include "core/sessions/jsonl/JsonlSessionReader.h"

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune::jsonlMemoTest {
using namespace Qt::StringLiterals;

namespace {

using test::numberedUuid;
using test::qs;

// Checks that the JSONL reader's memo spares file opens without ever giving stale results. The
// fixture writes small logs into a temporary home, and the tests read them repeatedly through one
// reader, changing files in between. This counter is fed by a hook on file opening and is set to
// zero before each read it measures. Tests that rely on the memo must let the clock pass the
// writes before their first read, or the files are not kept. Two further tests cover folder names
// and the judging of single lines.
std::atomic<int> opens{0};

void countOpen(const QByteArray&)
{
    ++opens;
}

// Waits until the file-time clock has moved past everything written so far: the memo keeps
// only files whose last change lies before the read began. A file's time can run a little
// ahead of the coarse clock, so wait for the clock to pass a stamp written after them.
void letTheClockTick(const std::string& directory)
{
    const std::string marker = directory + "/.tick";
    test::writeFile(marker, "");
    struct stat status
    {};
    // ASSERT_EQ returns from the function it stands in, which therefore has to return void.
    ASSERT_EQ(::stat(marker.c_str(), &status), 0);
    std::filesystem::remove(marker);
    // Joins both parts of a time into one comparable number: 2 s and 5 ns become 2,000,000,005.
    // The cast comes before the multiplication so that it is done in 64 bits.
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    timespec now{};
    // An equal time is not enough and keeps the loop going. The marker is already gone by now, but
    // its stamp stays in status.
    do
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (nanoseconds(now) <= nanoseconds(status.st_ctim));
}

class JsonlMemoTest : public ::testing::Test
{
protected:
    // Writes a two-line log, a user record and a title record, and returns its path. The same
    // project and number overwrite the earlier file. The title goes into the JSON unescaped, so it
    // must hold no quotes or backslashes.
    std::string log(const std::string& project, int number, const std::string& title = "Work") const
    {
        const std::string id = numberedUuid(number);
        const std::string path = m_home.file(".claude/projects/" + project + "/" + id + ".jsonl");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::writeFile(path, R"({"type":"user","sessionId":")" + id +
                                  R"(","cwd":"/work/app"})"
                                  "\n" +
                                  R"({"type":"custom-title","sessionId":")" + id + R"(","customTitle":")" +
                                  title + "\"}\n");
        // Sets back only the modification time. The change time stays at the moment of this call,
        // which is why callers still need letTheClockTick.
        test::setModified(path, test::nowUnix - 60);
        return path;
    }

    // Keeps the order in which the reader returns the sessions, so comparing two results also
    // compares their order.
    QStringList titles(const LocalSessionDirectoryReader& reader) const
    {
        QStringList found;
        for (const AgentSession& session : reader.read(AgentProvider::claude, test::now).sessions)
            found.append(session.title);
        return found;
    }

    test::TemporaryDirectory m_home;
};

TEST_F(JsonlMemoTest, ReadsAFolderWhoseNameIsNoUtf8)
{
    // The byte 0xff occurs in no valid UTF-8, and the next name starts with a byte order mark that
    // decoding may drop. Either folder would be lost if its name went through text and back.
    log("p\xff", 1, "Bytes");
    log("\xef\xbb\xbfproj", 2, "Marked");
    const LocalSessionDirectoryReader reader(qs(m_home.path()), {}, 200);
    const LocalDirectorySnapshot snapshot = reader.read(AgentProvider::claude, test::now);
    EXPECT_EQ(snapshot.skippedFiles, 0);
    QStringList found;
    for (const AgentSession& session : snapshot.sessions)
        found.append(session.title);
    // Sorted because only the set of titles matters here, not the order of the sessions.
    found.sort();
    EXPECT_EQ(found, (QStringList{u"Bytes"_s, u"Marked"_s}));
}

TEST_F(JsonlMemoTest, JudgesEachLineAsTheJsonParserDoes)
{
    // Lines passed over before any parsing must be exactly those the parser refuses or that hold no object.
    const std::string id = numberedUuid(1);
    const std::string user = R"({"type":"user","sessionId":")" + id + R"(","cwd":")";
    struct Row
    {
        std::string line;
        // The last part of the line's cwd, or nullopt where the line must yield no session.
        std::optional<QString> project;
    };
    // Blanks or a byte order mark before the object are accepted, but a stray x or an enclosing
    // array is not. A value of the wrong type costs the whole line, even inside data, where cwd is
    // 1, whereas null is let through.
    const std::vector<Row> rows{
        {user + "/work/plain\"}", u"plain"_s},
        {" \t\r" + user + "/work/blanks\"}", u"blanks"_s},
        {"\xEF\xBB\xBF" + user + "/work/marked\"}", u"marked"_s},
        {"x" + user + "/work/prefixed\"}", std::nullopt},
        {"[" + user + "/work/array\"}]", std::nullopt},
        {user + "/work/typed\",\"isSidechain\":\"no\"}", std::nullopt},
        {user + "/work/nested\",\"data\":{\"cwd\":1}}", std::nullopt},
        {user + "/work/nulls\",\"data\":null,\"summary\":null}", u"nulls"_s},
    };
    const LocalSessionDirectoryReader reader(qs(m_home.path()), {}, 200);
    const std::string path = m_home.file(".claude/projects/-work/" + id + ".jsonl");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The rows share one reader, path and modification time, so a result carried over from the row
    // before would show up as a wrong project.
    for (const Row& row : rows) {
        test::writeFile(path, row.line + "\n");
        test::setModified(path, test::nowUnix - 60);
        std::optional<QString> project;
        // A LocalDirectoryError counts the same as an empty list: in both cases project stays
        // nullopt.
        try {
            const auto sessions = reader.read(AgentProvider::claude, test::now).sessions;
            if (!sessions.isEmpty())
                project = sessions.first().projectName;
        } catch (const LocalDirectoryError&) {
        }
        EXPECT_EQ(project, row.project) << row.line;
    }
}

TEST_F(JsonlMemoTest, RereadsAFileRewrittenWithTheSameSizeAndTime)
{
    const std::string path = log("-work-app", 1, "Before");
    letTheClockTick(m_home.path());
    const LocalSessionDirectoryReader reader(qs(m_home.path()), {}, 200);
    // This read has to come before the rewrite, as it gives the memo the old content that the
    // second read must not return.
    EXPECT_EQ(titles(reader), QStringList{u"Before"_s});

    std::string content = test::readFile(path);
    // Both words have six bytes, so the file size stays the same and cannot give the change away.
    content.replace(content.find("Before"), 6, "Later!");
    test::rewriteKeepingTimes(path, content);

    EXPECT_EQ(titles(reader), QStringList{u"Later!"_s});
}

TEST_F(JsonlMemoTest, OpensOnlyTheFilesThatChanged)
{
    for (int number = 0; number < 6; ++number)
        log("-work-app", number);
    letTheClockTick(m_home.path());
    const LocalSessionDirectoryReader reader(qs(m_home.path()), {}, 200);
    // The hook is in place for as long as this object lives, here until the test ends.
    const TestSeam<void(const QByteArray&)>::Scope counting(LocalFile::opening, &countOpen);
    opens = 0;
    const QStringList first = titles(reader);
    EXPECT_EQ(opens, 6);

    opens = 0;
    EXPECT_EQ(titles(reader), first);
    EXPECT_EQ(opens, 0);

    // The new content has no title record, yet the session still counts, so six are expected. Only
    // this file is opened again; the other five come from the memo.
    test::writeFile(m_home.file(".claude/projects/-work-app/" + numberedUuid(3) + ".jsonl"),
                    R"({"type":"user","sessionId":")" + numberedUuid(3) +
                        R"(","cwd":"/work/other"})"
                        "\n");
    opens = 0;
    EXPECT_EQ(reader.read(AgentProvider::claude, test::now).sessions.size(), 6);
    EXPECT_EQ(opens, 1);
}

TEST_F(JsonlMemoTest, KeepsNoMoreThanOneReadOpens)
{
    // Integer division puts 100 logs in each project: number 250 goes to -work-p2, and the last 20
    // land in -work-p5.
    for (int number = 0; number < 520; ++number)
        log("-work-p" + std::to_string(number / 100), number);
    letTheClockTick(m_home.path());
    const JsonlSessionReader reader(LocalDirectoryRoots(qs(m_home.path()), {}), 500);
    reader.read(AgentProvider::claude, test::now);
    EXPECT_EQ(reader.memoSize(), JsonlSessionReader::openedFileBudget);

    // Removes the 200 logs numbered 0 to 199. The next read must drop what the memo held for them
    // and end with the 320 that remain.
    std::filesystem::remove_all(m_home.file(".claude/projects/-work-p0"));
    std::filesystem::remove_all(m_home.file(".claude/projects/-work-p1"));
    reader.read(AgentProvider::claude, test::now);
    EXPECT_EQ(reader.memoSize(), 320);
}

} // namespace
} // namespace ferrolune::jsonlMemoTest
