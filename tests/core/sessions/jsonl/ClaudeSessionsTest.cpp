/*
 * Checks how Claude Code logs, and those of CodeBuddy, Qoder and Qwen Code, become listed
 * sessions. Each test builds a home in a temporary directory from JSON lines, reads it with a
 * fixed present time, and compares the sessions with the counts of skipped and empty files. The
 * fixture turns results and failures into short texts so that table rows can state either. Title
 * rules are checked twice, once through the folder reader and once through the import preview,
 * which must agree. The last tests fix what happens with links, unreadable logs, large files and
 * budgets.
 */
#include "../SessionsTestSupport.h"
#include "core/conversations/ConversationFileConnection.h"
#include "core/conversations/ConversationImporter.h"
#include "core/model/ProjectWorkspace.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/common/LocalDirectoryFiles.h"

#include <QDir>
#include <QSet>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace ferrolune::claudeSessionsTest {
using namespace Qt::StringLiterals;

namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::numberedUuid;
using test::qs;

using test::now;
using test::nowUnix;

// These IDs serve both as file names and as the session named inside the lines. Their first eight
// characters appear in the fallback titles, as in "app · 0f8fad5b".
const std::string sessionA = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string sessionB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
// A home whose one log was read whole and holds no conversation: nothing to list, no failure.
const std::string holdsNoConversation = "sessions=0 skipped=0 empty=1";

// A line of `type` for session `id` in the working directory /work/app, with more members.
std::string line(const std::string& type, const std::string& id = sessionA, const std::string& extra = {})
{
    // `extra` goes in just before the closing brace, so it must begin with a comma. It may repeat
    // a member already written, as the test of large logs does with cwd.
    return R"({"type":")" + type + R"(","sessionId":")" + id + R"(","cwd":"/work/app")" + extra + "}\n";
}

class ClaudeSessionsTest : public ::testing::Test
{
protected:
    // Builds a new reader for each call, so nothing read earlier can carry over. The empty
    // environment keeps the settings of the test machine out.
    LocalDirectorySnapshot read(const AgentProvider& provider = AgentProvider::claude, int limit = 200) const
    {
        return LocalSessionDirectoryReader(qs(m_home.path()), {}, limit).read(provider, now);
    }

    // Gives the kind of failure. The snapshot is thrown away, so tests that need the sessions or
    // counts call read() or outcome().
    std::optional<Case> readFailure(const AgentProvider& provider = AgentProvider::claude) const
    {
        return failureOf([&] { read(provider); });
    }

    // Puts a success and a failure into one comparable text, such as "sessions=1 skipped=0
    // empty=0" or "invalidSessionMetadata", so one table column can expect either.
    std::string outcome(const AgentProvider& provider = AgentProvider::claude) const
    {
        return test::outcomeOf([&] { return read(provider); });
    }

    // Writes a log below `<home>/<root>/projects/` dated `age` seconds before now.
    std::string log(const std::string& relative, const std::string& content, double age = 60,
                    const std::string& root = ".claude") const
    {
        const std::string path = m_home.file(root + "/projects/" + relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::writeFile(path, content);
        // Dated after writing, because writing sets the time to the real clock. Tests that compare
        // times or order depend on this.
        test::setModified(path, nowUnix - age);
        return path;
    }

    // Clears only Claude Code's folder. A test that writes below another root has to remove that
    // root itself.
    void reset() const { std::filesystem::remove_all(m_home.file(".claude")); }

    // The session the import review shows for the log at `file`, chosen as the user chooses it.
    static AgentSession imported(const std::string& file)
    {
        // Follows the import path up to the preview, which must hold exactly one session.
        ConversationFileConnection connection;
        connection.prepareSelection(QUrl::fromLocalFile(qs(file)).toString(),
                                    ConversationImportFormat::claudeJSONL, false);
        if (!connection.preview() || connection.preview()->batch.sessions.size() != 1) {
            // ADD_FAILURE records the failure without ending the test, so an empty session is
            // returned and the caller can go on to its next row.
            ADD_FAILURE() << "no preview: " << connection.selectionError().value_or(QString()).toStdString();
            return {};
        }
        return connection.preview()->batch.sessions.constFirst();
    }

    test::TemporaryDirectory m_home;
};

TEST_F(ClaudeSessionsTest, BuildsOneSessionPerLog)
{
    const std::string file = log("-work-app/" + sessionA + ".jsonl", line("user"));
    // Ten seconds old against the default 60, so this session comes first in the list although it
    // is written second.
    log("-work-app/" + sessionB + ".jsonl", line("assistant", sessionB), 10);
    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 2);
    EXPECT_EQ(snapshot.sessions.at(0).title, u"app · 7c9e6679"_s);
    const AgentSession& session = snapshot.sessions.at(1);
    // The ID is derived from the provider and the path of the log, while sourceSessionID holds the
    // session's own name.
    EXPECT_EQ(session.id, LocalDirectoryFiles::identifier(AgentProvider::claude, qs(file)));
    EXPECT_EQ(session.title, u"app · 0f8fad5b"_s);
    EXPECT_EQ(session.sourceSessionID, qs(sessionA)) << "the name its hooks give it";
    EXPECT_EQ(session.projectName, u"app"_s);
    EXPECT_EQ(session.phase, SessionPhase::unknown);
    EXPECT_EQ(session.updatedAt, instantFromUnix(nowUnix - 60));
    // The expected key is computed from the working directory by the same function the application
    // uses, so the test does not fix its format.
    EXPECT_EQ(session.workspaceKey, ProjectWorkspace::identity(u"/work/app"_s, QDir::homePath())->key);
    EXPECT_EQ(session.workspacePath, u"/work/app"_s);
    EXPECT_FALSE(snapshot.limited);
    EXPECT_EQ(snapshot.skippedFiles, 0);
    // The flag is set even though this read skipped nothing and was not limited.
    EXPECT_TRUE(snapshot.retainMissingCachedSessionsOnPartialRead);
    EXPECT_EQ(snapshot.readAt, now);
}

TEST_F(ClaudeSessionsTest, TakesTheTitleByPrecedence)
{
    // This summary names no session, so it is taken as belonging to the log it stands in.
    const std::string summary = R"({"type":"summary","summary":"From the summary"})"
                                "\n";
    const auto custom = [](const std::string& title, const std::string& id = sessionA) {
        return R"({"type":"custom-title","sessionId":")" + id + R"(","customTitle":")" + title + "\"}\n";
    };
    // A user line of the session in `cwd`, given as JSON string content.
    const auto userIn = [](const std::string& cwd) {
        return R"({"type":"user","sessionId":")" + sessionA + R"(","cwd":")" + cwd + "\"}\n";
    };
    struct Row
    {
        const char* name;
        std::string content;
        std::optional<QString> title; // nothing: the log yields no session
    };
    // A custom title beats a summary in either order, and the last one that is not blank wins
    // after trimming: " Second " gives "Second". Titles of another session, of a side chain, or
    // named only by session_id do not count. A log gives a session only if a conversation line of
    // this session holds an absolute directory; the same directory on a title line is not enough.
    // The ID may be in upper case. Characters a title may not hold vanish from the fallback, and
    // if no project name remains, only the short ID is shown.
    for (const Row& row : {
             Row{"a summary", line("user") + summary, u"From the summary"_s},
             Row{"a custom title after a summary", line("user") + summary + custom("Mine"), u"Mine"_s},
             Row{"a summary after a custom title", line("user") + custom("Mine") + summary, u"Mine"_s},
             Row{"the later of two custom titles", line("user") + custom("First") + custom(" Second "),
                 u"Second"_s},
             Row{"a blank custom title after a valid one", line("user") + custom("First") + custom("  "),
                 u"First"_s},
             Row{"a custom title of another session", line("user") + custom("Theirs", sessionB),
                 u"app · 0f8fad5b"_s},
             Row{"a custom title named only through session_id",
                 line("user") + R"({"type":"custom-title","session_id":")" + sessionA +
                     R"(","customTitle":"Mine"})"
                     "\n",
                 u"app · 0f8fad5b"_s},
             Row{"a side-chain custom title",
                 line("user") + R"({"type":"custom-title","isSidechain":true,)" + R"("sessionId":")" +
                     sessionA +
                     R"(","customTitle":"Side"})"
                     "\n",
                 u"app · 0f8fad5b"_s},
             Row{"a line with a member of the wrong type",
                 line("user") + R"({"type":"custom-title","isSidechain":"no","sessionId":")" + sessionA +
                     R"(","customTitle":"Broken"})"
                     "\n",
                 u"app · 0f8fad5b"_s},
             Row{"a Qwen Code title line",
                 line("user") + line("system", sessionA,
                                     R"(,"subtype":"custom_title","systemPayload":{"customTitle":"Qwen"})"),
                 u"app · 0f8fad5b"_s},
             Row{"the session id in upper case", line("user", qs(sessionA).toUpper().toStdString()),
                 u"app · 0f8fad5b"_s},
             Row{"the last working directory wins",
                 line("user") + R"({"type":"assistant","sessionId":")" + sessionA +
                     R"(","cwd":"/work/other"})"
                     "\n",
                 u"other · 0f8fad5b"_s},
             Row{"a working directory only on a title line",
                 R"({"type":"custom-title","sessionId":")" + sessionA +
                     R"(","cwd":"/work/app"})"
                     "\n",
                 std::nullopt},
             Row{"a relative working directory", userIn("work/app"), std::nullopt},
             Row{"a working directory without a session key",
                 R"({"type":"user","cwd":"/work/app"})"
                 "\n",
                 std::nullopt},
             Row{"only lines of another session", line("user", sessionB), std::nullopt},
             // A leading byte-order mark is a format character of the text, not an encoding mark.
             Row{"a custom title behind a byte-order mark", line("user") + custom(R"(\uFEFFT)"),
                 u"app · 0f8fad5b"_s},
             Row{"a working directory behind a byte-order mark", userIn(R"(\uFEFF/work/app)"), std::nullopt},
             // The fallback title takes the project name without what a title may not hold.
             Row{"a NUL in the project name", userIn(R"(/home/u/src/a\u0000pp)"), u"app · 0f8fad5b"_s},
             Row{"a format character and a tab around the project name", userIn(R"(/home/u/src/\u200Bapp\t)"),
                 u"app · 0f8fad5b"_s},
             Row{"a project name of control characters only", userIn(R"(/home/u/\u0001\u0002)"),
                 u"0f8fad5b"_s},
         }) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty folder, so the counts and the single session can only come
        // from the log of this row.
        reset();
        log("-work-app/" + sessionA + ".jsonl", row.content);
        if (!row.title) {
            // A log without a usable conversation is counted as empty; it is neither skipped nor a
            // failure of the read.
            EXPECT_EQ(outcome(), holdsNoConversation);
            continue;
        }
        const LocalDirectorySnapshot snapshot = read();
        ASSERT_EQ(snapshot.sessions.size(), 1);
        EXPECT_EQ(snapshot.sessions.first().title, *row.title);
    }
}

// An untitled log is called by the first prompt the user typed, its first non-blank line.
TEST_F(ClaudeSessionsTest, CallsAnUntitledLogByItsFirstPrompt)
{
    // The members of a user line that carry `text` as the prompt typed.
    const auto prompt = [](const std::string& text) {
        // Begins with a comma because it is passed to line() as its extra members. The text is
        // placed inside JSON quotes and must already be escaped.
        return R"(,"message":{"role":"user","content":")" + text + "\"}";
    };
    const std::string summary = R"({"type":"summary","summary":"From the summary"})"
                                "\n";
    struct Row
    {
        const char* name;
        std::string content;
        QString title;
    };
    // In the first row the \n is a JSON escape, so the prompt has a blank line, then "  Fix the
    // build  ", then "more"; the first line with text is taken and trimmed. Meta lines, command
    // markup, assistant text and prompts of another session are passed over. Content of an unknown
    // kind costs only the prompt: the line still supplies the directory, so the fallback title
    // appears. A line of 200 letters is cut to 80.
    const Row rows[] = {
        {"the first prompt", line("user", sessionA, prompt(R"(\n  Fix the build  \nmore)")),
         u"Fix the build"_s},
        {"the first of two prompts",
         line("user", sessionA, prompt("One")) + line("user", sessionA, prompt("Two")), u"One"_s},
        {"a summary before a prompt", line("user", sessionA, prompt("Prompt")) + summary,
         u"From the summary"_s},
        {"a meta line and command markup are no prompt",
         line("user", sessionA, R"(,"isMeta":true)" + prompt("Caveat")) +
             line("user", sessionA, prompt("<command-name>/clear</command-name>")) +
             line("user", sessionA, prompt("Real")),
         u"Real"_s},
        {"content blocks: their text",
         line("user", sessionA, R"(,"message":{"content":[{"type":"text","text":"x"}]})"), u"x"_s},
        {"content of another kind keeps the line and its directory",
         line("user", sessionA, R"(,"message":{"content":7})"), u"app · 0f8fad5b"_s},
        {"an assistant's text is no prompt", line("assistant", sessionA, prompt("Sure")),
         u"app · 0f8fad5b"_s},
        {"a prompt of another session", line("user") + line("user", sessionB, prompt("Theirs")),
         u"app · 0f8fad5b"_s},
        {"a long first line is cut", line("user", sessionA, prompt(std::string(200, 'a'))),
         QString(80, u'a')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        log("-work-app/" + sessionA + ".jsonl", row.content);
        const LocalDirectorySnapshot snapshot = read();
        ASSERT_EQ(snapshot.sessions.size(), 1);
        EXPECT_EQ(snapshot.sessions.first().title, row.title);
    }
}

// A log read from the agent's folder and the same log chosen for import are titled by one rule:
// the user's latest custom title, else the first summary, else the first prompt the user typed
// (as a string, or as the text blocks Claude Code writes for prompts sent through its SDK or
// with pasted images), else the project and the session. Lines of a side chain, a team member or
// another session say nothing of the title.
TEST_F(ClaudeSessionsTest, TitlesALogAsItsImportDoes)
{
    // Captured by reference below, so the records get the IDs r1, r2 and so on across all rows and
    // no two records share one.
    int records = 0;
    // A record of `session` as Claude Code writes it; `content` is the message's JSON content.
    const auto recordOf = [&](const std::string& session, const std::string& type, const std::string& content,
                              const std::string& extra = {}) {
        // The content is inserted as raw JSON, so callers pass either a quoted string or an array
        // of blocks. Extra members stand before the message and need their leading comma.
        return R"({"type":")" + type + R"(","uuid":"r)" + std::to_string(++records) + R"(","sessionId":")" +
               session + R"(","cwd":"/work/app","timestamp":"2024-05-01T10:00:00Z")" + extra +
               R"(,"message":{"role":")" + type + R"(","content":)" + content + "}}\n";
    };
    const auto record = [&](const std::string& type, const std::string& content,
                            const std::string& extra = {}) {
        return recordOf(sessionA, type, content, extra);
    };
    // A prompt typed, its text written as in JSON.
    const auto prompt = [&](const std::string& text, const std::string& extra = {}) {
        // Adds only the quotes. The text must already be escaped as JSON, so \n in a row is a line
        // break of the prompt and not of the log.
        return record("user", '"' + text + '"', extra);
    };
    const auto customTitle = [](const std::string& session, const std::string& title,
                                const std::string& extra = {}) {
        // The session is always named here, unlike in the summary below, because a custom title
        // counts only for the session it names.
        return R"({"type":"custom-title","customTitle":")" + title + R"(","sessionId":")" + session + '"' +
               extra + "}\n";
    };
    // Both lines of this prompt are markup, so skipping the first line alone would not be enough
    // to find it free of a title.
    const std::string command = prompt(R"(<command-message>orchestrator is running…</command-message>\n)"
                                       R"(<command-name>/orchestrator</command-name>)");
    const std::string summary = R"({"type":"summary","summary":"Summed up","leafUuid":"r1"})"
                                "\n";
    // A block without any text. It stands before the words in one row and alone in another, to
    // show that images are passed over and do not end the search.
    const std::string image =
        R"({"type":"image","source":{"type":"base64","media_type":"image/png","data":"iVBORw0KGgo="}})";
    struct Row
    {
        const char* name;
        std::string content;
        std::optional<QString> title; // nothing: untitled
    };
    // The search goes through lines and blocks until it finds words the user typed: images, tool
    // results, interruptions, editor context, reminders and command markup are stepped over. In
    // the reminder row "Real" follows the markup within the same prompt and wins over the later
    // "Next". Between two usable summaries the first wins, whether or not it names the session.
    // Among custom titles the last wins, but the blank one after " Second " changes nothing. An
    // empty team name counts as none. Rows without a title expect the fallback.
    const Row rows[] = {
        {"a prompt", prompt("Fix the build"), u"Fix the build"_s},
        {"its first non-blank line, trimmed", prompt(R"(\n   \n  Fix the build  \nmore)"),
         u"Fix the build"_s},
        {"a long line is cut", prompt(std::string(200, 'a')), QString(80, u'a')},
        {"a prompt sent as a text block", record("user", R"([{"type":"text","text":"Fix the build"}])"),
         u"Fix the build"_s},
        {"a pasted image before the words",
         record("user", "[" + image + R"(,{"type":"text","text":"\n  Why is this red?\nmore"}])"),
         u"Why is this red?"_s},
        {"an escaped text block", record("user", R"([{"text":"Caf\u00e9 \"menu\"","type":"text"}])"),
         u"Café \"menu\""_s},
        {"an editor's context block before the words",
         record("user",
                R"([{"type":"text","text":"<ide_opened_file>The user opened a.cpp</ide_opened_file>"},)"
                R"({"type":"text","text":"Explain this file"}])"),
         u"Explain this file"_s},
        {"a tool's result is no prompt",
         record("user", R"([{"tool_use_id":"toolu_01","type":"tool_result","content":"Fix it"}])") +
             prompt("Typed"),
         u"Typed"_s},
        {"an interruption is no prompt",
         record("user", R"([{"type":"text","text":"[Request interrupted by user]"}])") + prompt("Typed"),
         u"Typed"_s},
        {"only images", record("user", "[" + image + "]") + prompt("Typed"), u"Typed"_s},
        {"command markup is no prompt", command + prompt("Ship it"), u"Ship it"_s},
        {"a reminder before the words",
         prompt(R"(<system-reminder>x</system-reminder>\nReal)") + prompt("Next"), u"Next"_s},
        {"a meta line is no prompt", prompt("Caveat: local commands", R"(,"isMeta":true)") + prompt("Real"),
         u"Real"_s},
        {"a side chain's prompt is not the session's",
         prompt("Warmup", R"(,"isSidechain":true)") + prompt("Real"), u"Real"_s},
        {"a team member's prompt is not the session's",
         prompt("Review the parser", R"(,"teamName":"crew")") + prompt("Real"), u"Real"_s},
        {"an empty team name is the session's own", prompt("Mine", R"(,"teamName":"")"), u"Mine"_s},
        {"the summary before the prompt", prompt("Prompt") + summary, u"Summed up"_s},
        {"the first usable summary",
         R"({"type":"summary","summary":"  "})"
         "\n" +
             summary + R"({"type":"summary","summary":"Later"})" + "\n" + prompt("Prompt"),
         u"Summed up"_s},
        {"a summary naming the session after one naming none",
         summary + R"({"type":"summary","summary":"Own","sessionId":")" + sessionA + "\"}\n" +
             prompt("Prompt"),
         u"Summed up"_s},
        {"a summary naming the session before one naming none",
         R"({"type":"summary","summary":"Own","sessionId":")" + sessionA + "\"}\n" + summary +
             prompt("Prompt"),
         u"Own"_s},
        {"a summary of another session",
         R"({"type":"summary","summary":"Theirs","sessionId":")" + sessionB + "\"}\n" + prompt("Prompt"),
         u"Prompt"_s},
        {"the custom title before all", prompt("Prompt") + summary + customTitle(sessionA, "Named"),
         u"Named"_s},
        {"the later custom title",
         customTitle(sessionA, "First") + prompt("Prompt") + customTitle(sessionA, " Second ") +
             customTitle(sessionA, "  "),
         u"Second"_s},
        {"a custom title named in upper case",
         prompt("Prompt") + customTitle(qs(sessionA).toUpper().toStdString(), "Named"), u"Named"_s},
        {"a custom title on another kind of line", prompt("Prompt", R"(,"customTitle":"Stray")"),
         u"Prompt"_s},
        {"a custom title of another session", prompt("Prompt") + customTitle(sessionB, "Theirs"),
         u"Prompt"_s},
        {"a custom title on a side chain",
         prompt("Prompt") + customTitle(sessionA, "Side", R"(,"isSidechain":true)"), u"Prompt"_s},
        {"a side chain of another session",
         recordOf(sessionB, "user", R"("Warmup")", R"(,"isSidechain":true)") + prompt("Real"), u"Real"_s},
        {"only command markup", command, std::nullopt},
        {"only the assistant speaks", "", std::nullopt},
    };
    // Built from the last part of /work/app and the first eight characters of the session ID.
    const QString untitled = u"app · 0f8fad5b"_s;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        // The assistant's line gives every row a conversation and a directory, even the row with
        // no content. Its text "Done" must not become the title.
        const std::string file =
            log("-work-app/" + sessionA + ".jsonl", row.content + record("assistant", R"("Done")"));
        const LocalDirectorySnapshot snapshot = read();
        ASSERT_EQ(snapshot.sessions.size(), 1);
        EXPECT_EQ(snapshot.sessions.first().title, row.title.value_or(untitled));
        // The same log goes through the import and must give the same title, fallback included, so
        // a change to one path alone fails here.
        EXPECT_EQ(imported(file).title, row.title.value_or(untitled));
    }

    // A log whose lines name another session than its file is no session of the folder; chosen
    // for import it is the session its lines name.
    reset();
    // The file is named after session A while its conversation belongs to session B. The custom
    // title names A, so it must not be shown for B in the import.
    const std::string file = log("-work-app/" + sessionA + ".jsonl",
                                 recordOf(sessionB, "user", R"("Theirs")") + customTitle(sessionA, "Mine"));
    EXPECT_EQ(outcome(), holdsNoConversation);
    EXPECT_EQ(imported(file).title, u"Theirs"_s);
}

TEST_F(ClaudeSessionsTest, ReadsTheAlternativeKeysOfCodeBuddyAndQoderOnly)
{
    // Uses session_id and workspace in place of sessionId and cwd.
    const std::string alternative = R"({"type":"user","session_id":")" + sessionA +
                                    R"(","workspace":"/work/alt"})"
                                    "\n";
    // Holds the same alternative keys one level down, inside "data".
    const std::string nested = R"({"type":"assistant","data":{"session_id":")" + sessionA +
                               R"(","workspace":"/work/nested"}})"
                               "\n";
    // Names session B inside a log of session A, so its directory must not replace the one found
    // before, although it comes later.
    const std::string foreign = R"({"type":"user","session_id":")" + sessionB +
                                R"(","cwd":"/work/foreign"})"
                                "\n";
    struct Row
    {
        AgentProvider provider;
        std::string root;
        std::string content;
        std::optional<QString> project;
    };
    // Claude Code finds no session behind the alternative keys, at the top or nested. CodeBuddy
    // and Qoder read both places, and the later directory wins: alternative followed by nested
    // gives "nested". The two Qoder folders, .qoder and .qodercn, are both searched.
    for (const Row& row : {
             Row{AgentProvider::claude, ".claude", alternative, std::nullopt},
             Row{AgentProvider::claude, ".claude", nested, std::nullopt},
             Row{AgentProvider::codeBuddy, ".codebuddy", alternative, u"alt"_s},
             Row{AgentProvider::codeBuddy, ".codebuddy", alternative + nested, u"nested"_s},
             Row{AgentProvider::qoder, ".qoder", alternative, u"alt"_s},
             Row{AgentProvider::qoder, ".qodercn", nested, u"nested"_s},
             Row{AgentProvider::qoder, ".qoder", alternative + foreign, u"alt"_s},
         }) {
        SCOPED_TRACE(row.provider.rawValue().toStdString() + " " + row.content);
        // Removes all four roots, since reset() clears only .claude and Qoder would otherwise also
        // find the log of an earlier row in its other folder.
        for (const char* root : {".claude", ".codebuddy", ".qoder", ".qodercn"})
            std::filesystem::remove_all(m_home.file(root));
        const std::string file = log("p/" + sessionA + ".jsonl", row.content, 60, row.root);
        if (!row.project) {
            EXPECT_EQ(outcome(row.provider), holdsNoConversation);
            continue;
        }
        const LocalDirectorySnapshot snapshot = read(row.provider);
        ASSERT_EQ(snapshot.sessions.size(), 1);
        EXPECT_EQ(snapshot.sessions.first().projectName, *row.project);
        // The same log path gives an ID for the provider that was asked for, so the row's provider
        // goes into the expected value.
        EXPECT_EQ(snapshot.sessions.first().id, LocalDirectoryFiles::identifier(row.provider, qs(file)));
        EXPECT_EQ(snapshot.sessions.first().provider, row.provider);
    }
}

TEST_F(ClaudeSessionsTest, RefusesLinkedStructure)
{
    // The targets lie outside the home and hold a valid log. If a link were followed, a session
    // would appear, so the failures below are due to the links alone.
    test::TemporaryDirectory elsewhere;
    std::filesystem::create_directories(elsewhere.file("claude/projects/p"));
    test::writeFile(elsewhere.file("claude/projects/p/" + sessionA + ".jsonl"), line("user"));

    std::filesystem::create_symlink(elsewhere.file("claude"), m_home.file(".claude"));
    EXPECT_EQ(readFailure(), Case::unsafePath);
    // Removes the link and leaves its target, which the next steps use again.
    std::filesystem::remove(m_home.file(".claude"));

    std::filesystem::create_directories(m_home.file(".claude"));
    std::filesystem::create_symlink(elsewhere.file("claude/projects"), m_home.file(".claude/projects"));
    EXPECT_EQ(readFailure(), Case::unsafePath);
    std::filesystem::remove(m_home.file(".claude/projects"));

    // A plain file in the place of the projects directory is refused in the same way as a link.
    test::writeFile(m_home.file(".claude/projects"), "");
    EXPECT_EQ(readFailure(), Case::unsafePath);
    std::filesystem::remove(m_home.file(".claude/projects"));

    // Now .claude is a real directory without projects, which is missing data and not an unsafe
    // path.
    EXPECT_EQ(readFailure(), Case::missingData);

    // A linked project directory is one skipped entry; a linked log file fails alone.
    log("real/" + sessionA + ".jsonl", line("user"));
    std::filesystem::create_symlink(elsewhere.file("claude/projects/p"),
                                    m_home.file(".claude/projects/linked"));
    // The link bears the name of session B, but it is refused before its content matters.
    std::filesystem::create_symlink(elsewhere.file("claude/projects/p/" + sessionA + ".jsonl"),
                                    m_home.file(".claude/projects/real/" + sessionB + ".jsonl"));
    const LocalDirectorySnapshot snapshot = read();
    EXPECT_EQ(snapshot.sessions.size(), 1);
    // One for the linked project directory and one for the linked log. The real log beside them is
    // still read.
    EXPECT_EQ(snapshot.skippedFiles, 2);

    // Qwen Code's chats directory belongs to the structure: a link there ends the read.
    std::filesystem::create_directories(m_home.file(".qwen/projects/p"));
    std::filesystem::create_symlink(elsewhere.file("claude/projects/p"),
                                    m_home.file(".qwen/projects/p/chats"));
    EXPECT_EQ(readFailure(AgentProvider::qwenCode), Case::unsafePath);
}

TEST_F(ClaudeSessionsTest, CountsWhatYieldsNoSession)
{
    // The only log here that yields a session. The .JSONL and .json files and the hidden file are
    // not taken for logs, so they appear in no count.
    log("p/" + sessionA + ".jsonl", line("user"));
    log("p/notes.jsonl", line("user"));
    log("p/" + sessionB + ".JSONL", line("user", sessionB));
    log("p/" + sessionB + ".json", line("user", sessionB));
    log("p/.hidden.jsonl", line("user"));
    log("stray.jsonl", line("user"));
    // 301 seconds ahead is already too far in the future, so the log is skipped although its
    // content is valid.
    log("q/" + numberedUuid(1) + ".jsonl", line("user", numberedUuid(1)), -301);
    log("q/" + numberedUuid(2) + ".jsonl", R"({"type":"summary","summary":"Earlier work"})"
                                           "\n");
    // Larger than the cap, with no working directory in the ends that were read.
    const std::string progress = R"({"type":"progress","text":")" + std::string(1000, 'x') + "\"}\n";
    std::string large;
    while (large.size() < 140000)
        large += progress;
    log("q/" + numberedUuid(3) + ".jsonl", large);
    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 1);
    // Left unread: the stray file, the log from the future and the large log. Read whole and
    // holding no conversation: notes.jsonl (a subtask's record) and the summary.
    EXPECT_EQ(snapshot.skippedFiles, 3);
    EXPECT_EQ(snapshot.emptyFiles, 2);
    EXPECT_TRUE(snapshot.retainMissingCachedSessionsOnPartialRead);

    std::filesystem::remove(m_home.file(".claude/projects/p/" + sessionA + ".jsonl"));
    // With the one usable log gone, only skipped and empty files remain, and the skipped ones turn
    // the result into a failure. A folder of nothing but empty logs would be read without one.
    EXPECT_EQ(readFailure(), Case::invalidSessionMetadata);
}

// A log that could not be read is left unread, whatever its size: its conversation may be in
// the lines that failed. Only a log read whole whose every line says nothing of one is empty.
TEST_F(ClaudeSessionsTest, TellsALogItCannotReadFromOneWithoutAConversation)
{
    const std::string summary = R"({"type":"summary","summary":"Earlier work"})"
                                "\n";
    // The one session in these two texts is the second log, added for session B; the other count
    // belongs to the row's own log.
    const std::string unread = "sessions=1 skipped=1 empty=0";
    const std::string empty = "sessions=1 skipped=0 empty=1";
    struct Row
    {
        const char* name;
        std::string content;
        // The read of a home holding only this log, and of one holding another session too.
        std::string alone;
        // Shows that a log which fails the whole read when alone costs only one skipped file
        // beside a usable session.
        std::string beside;
    };
    // The dividing line is whether every line could be understood. Broken JSON, invalid UTF-8, a
    // wrong type or an array in place of an object leaves the log unread, and so does one cut-off
    // line after a good summary. Valid lines without a conversation, blank lines and an empty file
    // make it empty. Once a conversation is found, a broken line no longer counts. The length 18
    // is given for the binary row because its NUL bytes would otherwise end the string early.
    const std::vector<Row> rows{
        {"broken JSON on every line", "{\"type\":\"user\",\n{{\n", "invalidSessionMetadata", unread},
        {"invalid UTF-8", R"({"type":"user","sessionId":")" + sessionA + "\",\"cwd\":\"/work/\xff\xfe\"}\n",
         "invalidSessionMetadata", unread},
        {"a working directory of the wrong type",
         R"({"type":"user","sessionId":")" + sessionA + R"(","cwd":42})" + "\n", "invalidSessionMetadata",
         unread},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\x01", 18), "invalidSessionMetadata",
         unread},
        {"a line that is no object", "[\"user\"]\n", "invalidSessionMetadata", unread},
        {"a summary beside a line cut short", summary + R"({"type":"user","sessionId":")" + sessionA,
         "invalidSessionMetadata", unread},
        {"only a summary", summary, holdsNoConversation, empty},
        {"only a snapshot of the files touched",
         R"({"type":"file-history-snapshot","messageId":"m1","snapshot":{"trackedFileBackups":{}}})"
         "\n",
         holdsNoConversation, empty},
        {"no line at all", "", holdsNoConversation, empty},
        {"blank lines", "\n  \r\n\n", holdsNoConversation, empty},
        // Lines that fail beside a conversation cost only themselves.
        {"a conversation with a broken line", "{broken\n" + line("user"), "sessions=1 skipped=0 empty=0",
         "sessions=2 skipped=0 empty=0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        log("p/" + sessionA + ".jsonl", row.content);
        EXPECT_EQ(outcome(), row.alone);
        // Added without a reset, so the row's log is still there for the second read.
        log("p/" + sessionB + ".jsonl", line("user", sessionB));
        EXPECT_EQ(outcome(), row.beside);
    }
}

TEST_F(ClaudeSessionsTest, ReadsOnlyTheEndsOfALargeLog)
{
    // Names the session but no directory, so these lines alone cannot make a session whichever
    // part of the file is read.
    const std::string middle =
        R"({"type":"progress","sessionId":")" + sessionA + R"(","text":")" + std::string(1000, 'x') + "\"}\n";
    std::string content;
    while (content.size() < 70000)
        content += middle;
    // The only line with a directory stands about 70,000 bytes into a file of about 140,000, away
    // from both ends, and must therefore go unnoticed.
    content += line("user", sessionA, R"(,"note":"middle")");
    while (content.size() < 140000)
        content += middle;
    log("p/" + sessionA + ".jsonl", content);
    // Its middle was left unread: not a log without a conversation.
    EXPECT_EQ(outcome(), "sessions=0 skipped=1 empty=0");

    // The added line holds cwd twice, /work/app from line() and then /work/end; the second value
    // is the one that counts. Being last in the file, it lies in the part that is read.
    log("p/" + sessionA + ".jsonl", content + line("assistant", sessionA, R"(,"cwd":"/work/end")"));
    EXPECT_EQ(read().sessions.first().projectName, u"end"_s);
}

TEST_F(ClaudeSessionsTest, StopsAtItsBudgets)
{
    // Each of the 501 projects holds one log, and the age grows with the number, so project 0 is
    // the newest. Starting the names at 1000 gives them all the same length.
    for (int project = 0; project < 501; ++project)
        log("p" + std::to_string(1000 + project) + "/" + numberedUuid(project) + ".jsonl",
            line("user", numberedUuid(project)), project);
    // 500 sessions are asked for but 200 come back, so the reader has a ceiling of its own that a
    // larger limit does not lift.
    LocalDirectorySnapshot snapshot = read(AgentProvider::claude, 500);
    EXPECT_EQ(snapshot.sessions.size(), 200);
    EXPECT_TRUE(snapshot.limited);
    // A set drops repeats, so 200 entries prove that no session was listed twice.
    QSet<QString> identifiers;
    for (const AgentSession& session : snapshot.sessions)
        identifiers.insert(session.id);
    EXPECT_EQ(identifiers.size(), 200);
    // Checks for newest first. Equal times would pass as well, since the comparison is strict.
    EXPECT_TRUE(std::is_sorted(snapshot.sessions.cbegin(), snapshot.sessions.cend(),
                               [](const AgentSession& left, const AgentSession& right) {
                                   return left.updatedAt > right.updatedAt;
                               }));

    reset();
    // Exactly as many logs as the limit allows: all are listed, and the snapshot is still marked
    // as limited.
    for (int file = 0; file < 200; ++file)
        log("p/" + numberedUuid(file) + ".jsonl", line("user", numberedUuid(file)));
    snapshot = read(AgentProvider::claude, 200);
    EXPECT_EQ(snapshot.sessions.size(), 200);
    EXPECT_TRUE(snapshot.limited);

    // 500 logs are opened at most, however many sessions are allowed.
    for (int file = 200; file < 520; ++file)
        log("q/" + numberedUuid(file) + ".jsonl", "{}\n");
    snapshot = read(AgentProvider::claude, 500);
    // Of the 500 logs opened, 200 give sessions and 300 are empty. The other 20 appear in neither
    // count, and only the limited flag tells of them.
    EXPECT_EQ(snapshot.sessions.size(), 200);
    // Read whole, they hold no conversation; the budget left the others unread.
    EXPECT_EQ(snapshot.emptyFiles, 300);
    EXPECT_EQ(snapshot.skippedFiles, 0);
    EXPECT_TRUE(snapshot.limited);
}

} // namespace
} // namespace ferrolune::claudeSessionsTest
