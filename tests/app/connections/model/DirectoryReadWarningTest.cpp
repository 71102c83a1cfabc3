// What a read of a real home leaves behind: the real session directory readers, the directory
// controller, the store, the workbench and the connections page.
#include "app/connections/ConnectionsPageModel.h"
#include "app/connections/LocalDirectoryController.h"
#include "app/design/LuneAppSettings.h"
#include "app/store/ObservationLifecycle.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "core/connections/LocalDirectoryArchive.h"
#include "core/connections/SessionDirectoryReadSource.h"
#include "tests/core/connections/DirectorySessionFixture.h"
#include "tests/core/model/SharedLanguage.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QDir>
#include <QSignalSpy>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace ferrolune::directoryReadWarningTest {
namespace {

using namespace Qt::StringLiterals;

const std::string conversation = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string summaryOnly = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string noDirectory = "9b2f1c3e-5d4a-4f6b-8c7d-0e1f2a3b4c5d";
const std::string later = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
const QString partial = u"部分记录暂未读取，已有目录已保留。可复制连接检查结果反馈。"_s;
const QString twoEmpty = u"2 个日志文件未读出对话（例如只有摘要、子任务记录或没有工作目录），未列入目录。"_s;
// A session an earlier read listed whose log is gone since.
const QString gone = u"gone"_s;
// Read after the agent under test: once its result is in, every earlier one is.
const AgentProvider& barrier = AgentProvider::qoder;

// The real reader, counting its reads of each agent.
class CountingSource final : public LocalDirectoryReadSource
{
public:
    explicit CountingSource(const QString& home)
        : m_reader(LocalSessionDirectoryReader(home, {{u"XDG_DATA_HOME"_s, home + u"/.local/share"_s}}, 200))
    {}

    QStringList observationRoots(const AgentProvider& provider) const override
    {
        return m_reader.observationRoots(provider);
    }
    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override
    {
        {
            const std::lock_guard lock(m_lock);
            ++m_reads[provider];
        }
        return m_reader.read(provider, now);
    }
    int reads(const AgentProvider& provider) const
    {
        const std::lock_guard lock(m_lock);
        return m_reads.value(provider);
    }

private:
    SessionDirectoryReadSource m_reader;
    mutable std::mutex m_lock;
    mutable QHash<AgentProvider, int> m_reads;
};

// A home of its own read through the whole application.
class Road
{
public:
    // `cached`: the agent was connected before and its stored list holds a session since gone.
    explicit Road(const AgentProvider& provider = AgentProvider::claude, bool cached = false)
        : m_provider(provider)
    {
        const QString data = QString::fromStdString(m_temporary.file("data"));
        if (cached) {
            QDir().mkpath(data);
            LocalDirectoryArchive()
                .replacing(provider, {true, {test::directorySession(gone, 100, provider)}, 100})
                .replacing(barrier, {true, {}, std::nullopt})
                .save(data + u'/' + LocalDirectoryArchive::fileName);
        }
        auto controller = std::make_unique<LocalDirectoryController>(
            data, m_source,
            AgentInstallationScanner(m_home, QStringList{}, QStringList{}, {{u"HOME"_s, m_home}}),
            [] { return 1000.0; });
        m_controller = controller.get();
        m_fakes.services().directoryController = std::move(controller);
    }

    // The path of `relative` below the home, its folder made.
    std::string path(const std::string& relative) const
    {
        const std::string path = m_temporary.file("home/" + relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return path;
    }
    // Writes a file below the home; returns its path.
    std::string write(const std::string& relative, const std::string& content) const
    {
        const std::string written = path(relative);
        test::writeFile(written, content);
        return written;
    }
    // Writes a log of Claude Code's project folder; returns its path.
    std::string log(const std::string& name, const std::string& content) const
    {
        return write(".claude/projects/-work-app/" + name, content);
    }

    // Connects Claude Code from its card and returns the card once its first read is in.
    AgentConnectionCard connectAndRead()
    {
        FerroluneWorkbenchStore workbench(m_fakes.build(), m_settings);
        m_fakes.store().observationLifecycle()->configureObservation(true, false, 60);
        ConnectionsPageModel page;
        page.setStore(&workbench);
        page.showDetails(u"claude"_s);
        page.cardConnect(u"claude"_s);
        QSignalSpy changed(&page, &ConnectionsPageModel::changed);
        while (page.card().lastRead.isEmpty() && page.card().error.isEmpty()) {
            if (!changed.wait(10000))
                break;
        }
        return page.card();
    }

    // What the first read after the start left: the agent's card, and whether the next
    // periodic refresh read the agent again.
    struct Outcome
    {
        AgentConnectionCard card;
        LocalDirectoryState state;
        bool readAgain = false;
    };
    Outcome startAndRefresh()
    {
        FerroluneWorkbenchStore workbench(m_fakes.build(), m_settings);
        ConnectionsPageModel page;
        page.setStore(&workbench);
        page.showDetails(m_provider.rawValue());
        m_fakes.store().observationLifecycle()->configureObservation(true, false, 60);
        waitUntil([&] {
            const LocalDirectoryState state = m_controller->states().value(m_provider);
            return !state.refreshing && (state.lastReadAt != 100 || state.error) && idle(barrier);
        });
        StoreOverFakes::settle();
        Outcome outcome{page.card(), m_controller->states().value(m_provider)};

        const int reads = m_source->reads(m_provider);
        m_controller->refresh(m_provider, false);
        m_controller->refresh(barrier, true);
        waitUntil([&] { return idle(barrier); });
        outcome.readAgain = m_source->reads(m_provider) > reads;
        return outcome;
    }

private:
    bool idle(const AgentProvider& provider) const
    {
        return !m_controller->states().value(provider).refreshing;
    }
    void waitUntil(const std::function<bool()>& done) const
    {
        QSignalSpy changed(m_controller, &LocalDirectoryControllerInterface::changed);
        while (!done())
            ASSERT_TRUE(changed.wait(10000));
    }

    test::TemporaryDirectory m_temporary;
    QString m_home = QString::fromStdString(m_temporary.file("home"));
    AgentProvider m_provider;
    std::shared_ptr<CountingSource> m_source = std::make_shared<CountingSource>(m_home);
    LocalDirectoryController* m_controller = nullptr;
    StoreOverFakes m_fakes{QString::fromStdString(m_temporary.file("store"))};
    LuneAppSettings m_settings{nullptr};
};

std::string userLine(const std::string& session)
{
    return R"({"type":"user","sessionId":")" + session +
           R"(","cwd":"/work/app"})"
           "\n";
}

std::string summaryLine()
{
    return R"({"type":"summary","summary":"Earlier work"})"
           "\n";
}

std::string geminiChat(const std::string& session, const std::string& extra = {})
{
    return R"({"sessionId":")" + session + R"(","projectHash":"abcdef0123456789")" + extra + "}";
}

std::string openCodeFile(const std::string& id)
{
    return R"({"id":")" + id +
           R"(","title":"Fix the parser","directory":"/work/app","time":{"updated":1700000000000}})";
}

// Claude Code's or Qwen Code's logs: a conversation, a summary, a subtask's record and one
// without a working directory, which hold none.
void jsonlHome(const Road& road, const std::string& folder)
{
    road.write(folder + conversation + ".jsonl", userLine(conversation));
    road.write(folder + summaryOnly + ".jsonl", summaryLine());
    road.write(folder + "agent-1a2b3c4d.jsonl", userLine(conversation));
    road.write(folder + noDirectory + ".jsonl", R"({"type":"user","sessionId":")" + noDirectory +
                                                    R"("})"
                                                    "\n");
}

TEST(DirectoryReadWarning, LogsWithoutAConversationAreNotRecordsLeftUnread)
{
    const test::SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    struct Case
    {
        const char* name;
        // A log that cannot be read beside the others: a link, which the reader refuses.
        bool unreadable;
        QString warning;
    };
    const std::vector<Case> cases{
        {"every log read", false, QString()},
        {"one log not read", true, partial},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Road road;
        const std::string listed = road.log(conversation + ".jsonl", userLine(conversation));
        road.log(summaryOnly + ".jsonl", summaryLine());
        // A subtask's record: not named by a session id.
        road.log("agent-1a2b3c4d.jsonl", userLine(conversation));
        if (row.unreadable)
            std::filesystem::create_symlink(listed, std::filesystem::path(listed).parent_path() /
                                                        (noDirectory + ".jsonl"));

        const AgentConnectionCard card = road.connectAndRead();
        ASSERT_FALSE(card.lastRead.isEmpty()) << card.error.toStdString();
        EXPECT_EQ(card.sessionsRead, u"已读取 1 条对话"_s);
        EXPECT_EQ(card.partialWarning, row.warning);
        EXPECT_EQ(card.emptyLogs, twoEmpty);
    }
}

// A read that left nothing unread is complete wherever that matters: the sessions it no longer
// found leave the list, the next periodic refresh reads nothing, the card warns of nothing.
// One file that failed makes it partial in each of these places.
TEST(DirectoryReadWarning, OnlyRecordsLeftUnreadMakeAReadPartial)
{
    const test::SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    struct Case
    {
        const char* name;
        const AgentProvider& provider;
        std::function<void(const Road&)> home;
        bool partial;
        // Logs read whole that hold no conversation.
        int empty;
    };
    const std::string claude = ".claude/projects/-work-app/";
    const std::string qwen = ".qwen/projects/-work-app/chats/";
    const std::string gemini = ".gemini/tmp/abcdef0123456789/";
    const std::string openCode = ".local/share/opencode/storage/session/project/";
    const std::vector<Case> cases{
        {"Claude Code, every log read", AgentProvider::claude,
         [&](const Road& road) { jsonlHome(road, claude); }, false, 3},
        {"Claude Code, a log that failed", AgentProvider::claude,
         [&](const Road& road) {
             jsonlHome(road, claude);
             // Dated an hour ahead: its records cannot be dated.
             const std::string log = road.write(claude + later + ".jsonl", userLine(later));
             std::filesystem::last_write_time(log, std::filesystem::file_time_type::clock::now() +
                                                       std::chrono::hours(1));
         },
         true, 3},
        // Malformed logs: their conversation may be in the lines that failed.
        {"Claude Code, broken JSON on every line", AgentProvider::claude,
         [&](const Road& road) {
             jsonlHome(road, claude);
             road.write(claude + later + ".jsonl", "{\"type\":\"user\",\n{{\n");
         },
         true, 3},
        {"Claude Code, invalid UTF-8", AgentProvider::claude,
         [&](const Road& road) {
             jsonlHome(road, claude);
             road.write(claude + later + ".jsonl",
                        R"({"type":"user","sessionId":")" + later + "\",\"cwd\":\"/work/\xff\xfe\"}\n");
         },
         true, 3},
        {"Claude Code, a working directory of the wrong type", AgentProvider::claude,
         [&](const Road& road) {
             jsonlHome(road, claude);
             road.write(claude + later + ".jsonl",
                        R"({"type":"user","sessionId":")" + later + R"(","cwd":42})");
         },
         true, 3},
        {"Claude Code, binary garbage", AgentProvider::claude,
         [&](const Road& road) {
             jsonlHome(road, claude);
             road.write(claude + later + ".jsonl", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\x01", 18));
         },
         true, 3},
        {"Qwen Code, every log read", AgentProvider::qwenCode,
         [&](const Road& road) { jsonlHome(road, qwen); }, false, 3},
        {"Qwen Code, a log that failed", AgentProvider::qwenCode,
         [&](const Road& road) {
             jsonlHome(road, qwen);
             // A link, which the reader refuses.
             const std::string elsewhere = road.write("elsewhere.jsonl", userLine(later));
             std::filesystem::create_symlink(elsewhere, road.path(qwen + later + ".jsonl"));
         },
         true, 3},
        {"Gemini CLI, every file read", AgentProvider::geminiCLI,
         [&](const Road& road) {
             road.write(gemini + "chats/session-1.json", geminiChat(conversation));
             road.write(gemini + "chats/session-2.json", geminiChat(summaryOnly, R"(,"kind":"subagent")"));
             road.write(gemini + "chats/notes.txt", "not a chat");
             road.write(".gemini/tmp/0123456789abcdef/logs.json", "[]");
         },
         false, 1},
        {"Gemini CLI, a file that failed", AgentProvider::geminiCLI,
         [&](const Road& road) {
             road.write(gemini + "chats/session-1.json", geminiChat(conversation));
             road.write(gemini + "chats/session-3.json", "{");
         },
         true, 0},
        {"Gemini CLI, a malformed log", AgentProvider::geminiCLI,
         [&](const Road& road) {
             road.write(gemini + "chats/session-1.json", geminiChat(conversation));
             road.write(gemini + "chats/session-3.jsonl", "not json\n{\n");
         },
         true, 0},
        {"OpenCode, every file read", AgentProvider::openCode,
         [&](const Road& road) { road.write(openCode + "ses_1.json", openCodeFile("ses_1")); }, false, 0},
        {"OpenCode, a file that failed", AgentProvider::openCode,
         [&](const Road& road) {
             road.write(openCode + "ses_1.json", openCodeFile("ses_1"));
             road.write(openCode + "ses_2.json", "{");
         },
         true, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Road road(row.provider, true);
        row.home(road);

        const Road::Outcome outcome = road.startAndRefresh();
        ASSERT_FALSE(outcome.state.error) << outcome.state.error->what();
        const bool keptGone = std::any_of(outcome.state.sessions.cbegin(), outcome.state.sessions.cend(),
                                          [](const AgentSession& session) { return session.title == gone; });
        EXPECT_EQ(outcome.state.sessions.size(), row.partial ? 2 : 1);
        EXPECT_EQ(keptGone, row.partial);
        EXPECT_EQ(outcome.state.emptyFiles, row.empty);
        EXPECT_EQ(outcome.readAgain, row.partial);
        EXPECT_EQ(outcome.card.partialWarning, row.partial ? partial : QString());
    }
}

// A home whose files hold no conversation is connected with nothing to list, and says why; a
// home whose only file failed keeps what it listed and says what failed.
TEST(DirectoryReadWarning, AHomeWithoutAConversationIsConnected)
{
    const test::SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    const std::string snapshotLine = R"({"type":"file-history-snapshot","messageId":"m1","snapshot":{}})"
                                     "\n";
    // A summary and a snapshot of the files touched, in one agent's project folder.
    const auto noConversation = [&](const std::string& folder) {
        return [=](const Road& road) {
            road.write(folder + summaryOnly + ".jsonl", summaryLine());
            road.write(folder + later + ".jsonl", snapshotLine);
        };
    };
    struct Case
    {
        const char* name;
        const AgentProvider& provider;
        std::function<void(const Road&)> home;
        // The error the card shows; none when the agent is connected.
        QString error;
        QString emptyLogs;
    };
    const QString oneEmpty =
        u"1 个日志文件未读出对话（例如只有摘要、子任务记录或没有工作目录），未列入目录。"_s;
    const QString unreadable =
        u"已找到会话库，但记录字段暂时无法读取。请确认系统时间正确，并复制连接检查结果反馈；已有记录保留。"_s;
    const std::vector<Case> cases{
        {"Claude Code", AgentProvider::claude, noConversation(".claude/projects/-work-app/"), QString(),
         twoEmpty},
        {"Qwen Code", AgentProvider::qwenCode, noConversation(".qwen/projects/-work-app/chats/"), QString(),
         twoEmpty},
        {"CodeBuddy", AgentProvider::codeBuddy, noConversation(".codebuddy/projects/-work-app/"), QString(),
         twoEmpty},
        {"Gemini CLI", AgentProvider::geminiCLI,
         [](const Road& road) {
             road.write(".gemini/tmp/abcdef0123456789/chats/session-1.json",
                        geminiChat(summaryOnly, R"(,"kind":"subagent")"));
             road.write(".gemini/tmp/0123456789abcdef/logs.json", "[]");
         },
         QString(), oneEmpty},
        {"Claude Code, only a malformed log", AgentProvider::claude,
         [](const Road& road) { road.log(later + ".jsonl", "{\"type\":\"user\",\n"); }, unreadable,
         QString()},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Road road(row.provider, true);
        row.home(road);

        const Road::Outcome outcome = road.startAndRefresh();
        const AgentConnectionCard& card = outcome.card;
        EXPECT_EQ(card.error, row.error);
        EXPECT_FALSE(card.showsUpdateCheck);
        EXPECT_EQ(card.emptyLogs, row.emptyLogs);
        EXPECT_EQ(card.partialWarning, QString());
        // Connected, the session it no longer finds leaves; failed, what it listed stays.
        EXPECT_EQ(outcome.state.connected, row.error.isEmpty());
        EXPECT_EQ(outcome.state.sessions.size(), row.error.isEmpty() ? 0 : 1);
        if (row.error.isEmpty()) {
            EXPECT_EQ(card.sessionsRead, u"已读取 0 条对话"_s);
        }
    }
}

} // namespace
} // namespace ferrolune::directoryReadWarningTest
