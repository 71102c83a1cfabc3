/*
 * Runs the projection on whole logs on disk, in a temporary home whose .qwen directory is the
 * runtime root. Title resources are written first, since their references go into the event lines;
 * then a log is composed and stored under the project's chats directory. From there a test either
 * asks the directory reader for the title a user would see, or calls the projection directly to
 * see whether it gave a title at all. The reader's answer is the projected title, the log's own
 * custom title or a fallback, and the rows pin down which one applies. The last test changes the
 * log during the read, first at a fixed point through an observer and then from a second thread.
 */
#include "../SessionsTestSupport.h"
#include "QwenJournalBuilder.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/jsonl/QwenManagedTitleProjection.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace ferrolune::qwenManagedProjectionTest {
using namespace Qt::StringLiterals;

namespace {

using Managed = QwenManagedTitleProjection;
using test::qs;
using test::QwenJournalBuilder;

using test::now;
using test::nowUnix;
// Also the stem of the log's file name, which the header's key has to match.
const std::string sessionId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// Expected when neither a projected nor a custom title is used: the last part of /work/app and the
// first eight digits of the session id.
const QString fallbackTitle = u"app · 0f8fad5b"_s;

// Conversation lines enough to push everything after them out of the head window.
std::string filler(const QwenJournalBuilder& journal)
{
    std::string lines;
    // Each line is a little over 1000 bytes, so fewer than 70 are needed, and the text ends at a
    // line end where further lines can follow.
    while (lines.size() < 70000)
        lines += journal.conversation(std::string(1000, 'x')) + "\n";
    return lines;
}

// The line with a member long enough that the head window cuts it.
std::string padded(std::string line)
{
    // Inserts before the closing brace, so {"a":1} becomes {"a":1,"padding":"p…"}. The line must
    // be an object with at least one member and no newline after it, or the result is no valid
    // JSON.
    return line.insert(line.size() - 1, R"(,"padding":")" + std::string(70000, 'p') + "\"");
}

std::string joined(std::initializer_list<std::string> lines)
{
    std::string text;
    // The last line gets its newline too, which lets results be chained with filler() by plain
    // concatenation.
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class QwenManagedProjectionTest : public ::testing::Test
{
protected:
    std::string runtimeRoot() const { return m_home.file(".qwen"); }

    // Rows that keep the default name write to the same path in turn, so the reader finds a single
    // session, as readTitle() requires.
    std::string writeLog(const std::string& content, const std::string& name = sessionId + ".jsonl") const
    {
        const std::string path = runtimeRoot() + "/projects/-work-app/chats/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::writeFile(path, content);
        return path;
    }

    // The title the reader gives the session of the one log.
    QString readTitle() const
    {
        const LocalDirectorySnapshot snapshot =
            LocalSessionDirectoryReader(qs(m_home.path()), {}, 200).read(AgentProvider::qwenCode, now);
        // If the session is missing, the test fails here and goes on with an empty title instead
        // of taking the first element of an empty list.
        EXPECT_EQ(snapshot.sessions.size(), 1);
        return snapshot.sessions.isEmpty() ? QString() : snapshot.sessions.first().title;
    }

    // Goes around the reader, so a missing title stays visible instead of being replaced by the
    // fallback.
    std::optional<Managed::Projection> project(const std::string& path) const
    {
        return Managed::read(qs(path), qs(runtimeRoot()));
    }

    // Must stay declared before the builders: their initialisers call runtimeRoot(), which asks
    // this directory for its path.
    test::TemporaryDirectory m_home;
    // Both builders share root and session and differ only in the generation their headers
    // declare, so their headers are never byte for byte the same.
    QwenJournalBuilder m_first{runtimeRoot(), sessionId, "managed-session/1"};
    QwenJournalBuilder m_second{runtimeRoot(), sessionId, "managed-session/2"};
};

TEST_F(QwenManagedProjectionTest, TakesTheFirstGenerationTitleFromTheNewestCommit)
{
    const QwenJournalBuilder& j = m_first;
    const Json older = j.titleResource("Older title");
    const Json newer = j.titleResource("Newer title");
    // Put into many of the journals below to show that a managed log does not go back to its
    // custom title when the projection finds none: those rows expect the fallback.
    const std::string ownTitle = R"({"type":"system","subtype":"custom_title","sessionId":")" + sessionId +
                                 R"(","systemPayload":{"customTitle":"Own title"}})";
    struct Row
    {
        const char* name;
        std::string log;
        QString title;
    };
    // In a large journal the tail's commit goes before the head's, and the head's serves when the
    // tail has none. A journal with two headers, with a differing header in its tail, or with a
    // header cut off by the head window gives no projected title, even though a good commit is
    // there.
    for (const Row& row : {
             Row{"an ordinary log keeps its own title", joined({j.conversation("hi"), ownTitle}),
                 u"Own title"_s},
             Row{"the newest commit",
                 joined({j.header(), ownTitle, j.metadataEvent(1, older), j.commit(1, 1),
                         j.metadataEvent(2, newer), j.commit(2, 2)}),
                 u"Newer title"_s},
             Row{"a commit only in the head of a large journal",
                 joined({j.header(), j.metadataEvent(1, older), j.commit(1, 1)}) + filler(j),
                 u"Older title"_s},
             Row{"the tail's commit of a large journal",
                 joined({j.header(), j.metadataEvent(1, older), j.commit(1, 1)}) + filler(j) +
                     joined({j.metadataEvent(2, newer), j.commit(2, 2)}),
                 u"Newer title"_s},
             Row{"no commit at all", joined({j.header(), ownTitle, j.metadataEvent(1, older)}),
                 fallbackTitle},
             Row{"a title of spaces",
                 joined({j.header(), ownTitle, j.metadataEvent(1, j.titleResource("   ")), j.commit(1, 1)}),
                 fallbackTitle},
             Row{"two headers",
                 joined({j.header(), j.header(), ownTitle, j.metadataEvent(1, older), j.commit(1, 1)}),
                 fallbackTitle},
             Row{"a tail repeating the header with other bytes",
                 joined({j.header(), ownTitle, j.metadataEvent(1, older), j.commit(1, 1)}) + filler(j) +
                     joined({m_second.header()}),
                 fallbackTitle},
             Row{"a header longer than the head window",
                 joined({padded(j.header()), ownTitle, j.metadataEvent(1, older), j.commit(1, 1)}),
                 fallbackTitle},
         }) {
        SCOPED_TRACE(row.name);
        writeLog(row.log);
        EXPECT_EQ(readTitle(), row.title);
    }
}

TEST_F(QwenManagedProjectionTest, AcceptsOnlyHeadersOfThisFile)
{
    const Json title = m_first.titleResource("Projected");
    // Resources are found under the session id as the header's key writes it.
    QwenJournalBuilder(runtimeRoot(), qs(sessionId).toUpper().toStdString()).titleResource("Projected");
    // Events and commit stay the same in each case, so the outcome depends on the header alone.
    const auto journal = [&](const std::string& header) {
        return joined({header, m_first.metadataEvent(1, title), m_first.commit(1, 1)});
    };
    const auto changed = [&](const std::function<void(Json&)>& change) {
        Json header = Json::parse(m_first.header());
        change(header);
        return header.dump();
    };
    struct Row
    {
        const char* name;
        std::string header;
        std::optional<QString> title;
    };
    for (const Row& row : {
             Row{"as written", m_first.header(), u"Projected"_s},
             Row{"a key naming the file in upper case", changed([](Json& h) {
                     h["managedSession"]["sessionKey"]["sessionId"] = qs(sessionId).toUpper().toStdString();
                 }),
                 u"Projected"_s},
             Row{"an unknown reader generation",
                 changed([](Json& h) { h["managedSession"]["minimumReader"] = "managed-session/3"; }),
                 std::nullopt},
             Row{"no engine", changed([](Json& h) { h["managedSession"].erase("engine"); }), std::nullopt},
             Row{"another header version",
                 changed([](Json& h) { h["subtype"] = "managed_session_header_v2"; }), std::nullopt},
         }) {
        SCOPED_TRACE(row.name);
        const auto projection = project(writeLog(journal(row.header)));
        // A refused header still gives a projection, only one without a title. That is how the log
        // stays recognised as managed.
        ASSERT_TRUE(projection);
        EXPECT_EQ(projection->title, row.title);
    }

    // The header is the valid one from the first row, but the file's stem is not the session id in
    // its key.
    const auto misnamed = project(writeLog(journal(m_first.header()), "session.jsonl"));
    ASSERT_TRUE(misnamed);
    EXPECT_FALSE(misnamed->title);

    // A title resource reached through a link is never read.
    std::filesystem::path resource = m_first.resourcePath(title);
    // The link leads to the very same bytes, so length and digest still match and only the link
    // can be the reason for refusal. The rename has to come first to free the name for the link.
    std::filesystem::rename(resource, resource.string() + ".real");
    std::filesystem::create_symlink(resource.string() + ".real", resource);
    const auto linked = project(writeLog(journal(m_first.header())));
    ASSERT_TRUE(linked);
    EXPECT_FALSE(linked->title);
}

TEST_F(QwenManagedProjectionTest, TakesTheSecondGenerationTitleFromTheSnapshotOrLaterCommits)
{
    const QwenJournalBuilder& j = m_second;
    // The snapshot covers sequences up to 4, so a commit starting at 5 is news and one at 4 is
    // not.
    const std::string base = j.snapshotBase(j.manifest(4, j.titleResource("From the snapshot")));
    const Json later = j.titleResource("Committed later");
    struct Row
    {
        const char* name;
        std::string log;
        QString title;
    };
    // The snapshot's title stands only while no commit follows it. A commit at 4 does not bring
    // that title back but leads to the fallback. Unlike in the first generation, a commit seen
    // only in the head of a large journal is not used, since later ones could lie between the
    // windows. A snapshot base in the tail also rules out the commit after it.
    for (const Row& row : {
             Row{"the manifest's title", joined({j.header(), base, j.conversation("hi")}),
                 u"From the snapshot"_s},
             Row{"a commit after the snapshot",
                 joined({j.header(), base, j.metadataEvent(5, later), j.commit(5, 5)}), u"Committed later"_s},
             Row{"a commit the snapshot already holds",
                 joined({j.header(), base, j.metadataEvent(4, later), j.commit(4, 4)}), fallbackTitle},
             Row{"a large journal without a commit in its tail",
                 joined({j.header(), base, j.metadataEvent(5, later), j.commit(5, 5)}) + filler(j),
                 fallbackTitle},
             Row{"a large journal with a commit in its tail",
                 joined({j.header(), base}) + filler(j) + joined({j.metadataEvent(5, later), j.commit(5, 5)}),
                 u"Committed later"_s},
             Row{"a newer snapshot in the tail",
                 joined({j.header(), base}) + filler(j) +
                     joined({base, j.metadataEvent(5, later), j.commit(5, 5)}),
                 fallbackTitle},
             Row{"no snapshot", joined({j.header(), j.metadataEvent(5, later), j.commit(5, 5)}),
                 fallbackTitle},
         }) {
        SCOPED_TRACE(row.name);
        writeLog(row.log);
        EXPECT_EQ(readTitle(), row.title);
    }
}

// Appends to the journal while its windows are read; `appendsLeft` bounds how often.
std::atomic<int> appendsLeft{0};

void appendWhileRead(const QString& file)
{
    // fetch_sub returns the value before the subtraction: starting at 1, the first call sees 1 and
    // appends, the second sees 0 and leaves. The counter may drop below zero, so each row sets it
    // anew.
    if (appendsLeft.fetch_sub(1) <= 0)
        return;
    std::FILE* stream = std::fopen(file.toStdString().c_str(), "a");
    std::fputs("{\"type\":\"user\",\"message\":\"still typing\"}\n", stream);
    // Closing flushes the line, so the file has grown by the time this function returns.
    std::fclose(stream);
}

TEST_F(QwenManagedProjectionTest, KeepsASessionWhoseLogIsAppendedToWhileRead)
{
    const QwenJournalBuilder& j = m_first;
    const std::string ownTitle = R"({"type":"system","subtype":"custom_title","sessionId":")" + sessionId +
                                 R"(","systemPayload":{"customTitle":"Own title"}})";
    const std::string log =
        joined({j.header(), ownTitle, j.metadataEvent(1, j.titleResource("Projected")), j.commit(1, 1)});
    struct Row
    {
        int appends;
        QString title;
    };
    {
        // Lives only in this inner block, so the observer is gone before the threaded part below
        // begins.
        const Managed::WindowsReadObserver::Scope observing(Managed::windowsReadObserver, &appendWhileRead);
        for (const Row& row : {
                 Row{1, u"Projected"_s}, // read again once, unchanged the second time
                 Row{2, u"Own title"_s}, // changed both times: the log's own title
             }) {
            writeLog(log);
            // Set before each read, as the previous row has used the counter up.
            appendsLeft = row.appends;
            EXPECT_EQ(readTitle(), row.title) << row.appends;
        }
    }

    // Another writer appending all through the read never costs the session.
    writeLog(log);
    // Ends the writer once the title is read; the limit of 100000 lines bounds the file if the
    // read takes long.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::FILE* stream =
            std::fopen((runtimeRoot() + "/projects/-work-app/chats/" + sessionId + ".jsonl").c_str(), "a");
        for (int line = 0; line < 100000 && !done; ++line) {
            std::fputs("{\"type\":\"assistant\",\"message\":\"streaming\"}\n", stream);
            // Without a flush for each line, appends would reach the file only in large, rare
            // chunks and could miss the read.
            std::fflush(stream);
        }
        std::fclose(stream);
    });
    const QString title = readTitle();
    done = true;
    // The thread uses `done` by reference, so it must have ended before the test returns.
    writer.join();
    // Timing decides which of the three titles appears. The firm demand is the check in
    // readTitle() that the session is still listed.
    EXPECT_TRUE(title == u"Projected"_s || title == u"Own title"_s || title == fallbackTitle)
        << title.toStdString();
}

} // namespace
} // namespace ferrolune::qwenManagedProjectionTest
