// Every hooked agent whose logs are read: its logs in a home, read by its real reader, and one
// hook event as the agent hands it to its hook command, through the relay's projection and the
// application's observation, into the real merge. The session its log lists takes the hook's
// phase, in the list and in the tasks the panel is handed, and no second row appears.
#include "core/hooks/AgentHookObservation.h"
#include "core/hooks/AgentHookSessionRow.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "hooksupport/AgentHookProjection.h"
#include "testsupport/StoredText.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QCryptographicHash>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace ferrolune::hookedSessionRowsTest {
namespace {

using namespace Qt::StringLiterals;
using test::qs;
using test::TemporaryDirectory;

const std::string generation = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

// Writes, where the agent keeps it, the log of session `id` titled `title`, as the agent does.
using LogWriter = std::function<void(const TemporaryDirectory& home, const std::string& id,
                                     const std::string& title, Instant now)>;

std::string millis(Instant at)
{
    return std::to_string(static_cast<long long>(unixFromInstant(at) * 1000));
}

void write(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    test::writeFile(path, content);
}

// A Claude-style log: a user line naming the session and its working directory, and its title.
LogWriter jsonlLog(std::string root, std::string chats = {})
{
    return [root, chats](const TemporaryDirectory& home, const std::string& id, const std::string& title,
                         Instant) {
        write(home.file(root + "/projects/-work-blog/" + chats + id + ".jsonl"),
              R"({"type":"user","sessionId":")" + id +
                  R"(","cwd":"/work/blog","message":{"role":"user","content":"ship the post"}})"
                  "\n"
                  R"({"type":"custom-title","sessionId":")" +
                  id + R"(","customTitle":")" + title + "\"}\n");
    };
}

// Kimi Code's work-directory layout: the session folder in the bucket named by the MD5 digest of
// its work directory, which kimi.json lists.
void kimiWorkDirectoryLog(const TemporaryDirectory& home, const std::string& id, const std::string& title,
                          Instant)
{
    const std::string folder =
        ".kimi/sessions/" +
        QCryptographicHash::hash("/work/blog", QCryptographicHash::Md5).toHex().toStdString() + "/" + id;
    write(home.file(".kimi/kimi.json"), R"({"work_dirs":[{"path":"/work/blog"}]})");
    write(home.file(folder + "/context.jsonl"), R"({"role":"user","content":"ship the post"})"
                                                "\n");
    write(home.file(folder + "/state.json"), R"({"title":")" + title + R"("})");
}

// Kimi Code's current layout: the session folder with its metadata.
void kimiCurrentLog(const TemporaryDirectory& home, const std::string& id, const std::string& title,
                    Instant now)
{
    write(home.file(".kimi-code/sessions/wd_blog_0123456789ab/" + id + "/state.json"),
          R"({"version":2,"id":")" + id + R"(","title":")" + title + R"(","cwd":"/work/blog","updatedAt":)" +
              millis(now - 60) + "}");
}

// Cursor's conversations database: one composer header per conversation.
void cursorLog(const TemporaryDirectory& home, const std::string& id, const std::string& title, Instant now)
{
    const std::string path = home.file(".config/Cursor/User/globalStorage/state.vscdb");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE IF NOT EXISTS composerHeaders(composerId TEXT, value TEXT, lastUpdatedAt INTEGER);"
        "INSERT INTO composerHeaders VALUES ('" +
        id + R"(', '{"name":")" + title + R"(","workspaceIdentifier":{"uri":{"fsPath":"/work/blog"}}}', )" +
        millis(now - 60) + ");";
    const int result = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    ASSERT_EQ(result, SQLITE_OK);
}

struct Agent
{
    const char* what;
    AgentProvider provider;
    AgentHookProvider hook;
    LogWriter log;
    // The session the hook event is about, and one the agent's log lists beside it.
    std::string hooked;
    std::string quiet;
    // The hook event and the input the agent hands its hook command, about `hooked`.
    std::string event;
    std::string input;
    // The phase the hook's event says, as the list and the panel show it.
    SessionPhase expected;
};

std::string hookedTitle(const Agent& agent)
{
    return std::string(agent.what) + " · hooked";
}

std::string quietTitle(const Agent& agent)
{
    return std::string(agent.what) + " · quiet";
}

// Runs the relay's projection and the application's observation over one hook event.
std::vector<AgentHookSessionObservation> observe(const Agent& agent, Instant now)
{
    const AgentHookEnvelope envelope =
        AgentHookProjection::project(agent.input, agent.hook, agent.event, generation, now);
    AgentHookObservation observation(agent.hook, generation, now - 60);
    observation.ingest({envelope}, now);
    return observation.observations(now);
}

TEST(HookedSessionRowsTest, AHookEventMovesTheRowItsAgentsLogLists)
{
    using enum SessionPhase;
    const std::vector<Agent> agents{
        {"Claude Code", AgentProvider::claude, AgentHookProvider::claude, jsonlLog(".claude"),
         "0f8fad5b-d9cb-469f-a165-70867728950e", "7c9e6679-7425-40de-944b-e07fc1f90ae7", "UserPromptSubmit",
         R"({"hook_event_name":"UserPromptSubmit","session_id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
         R"("prompt_id":"p-1","prompt":"ship the post"})",
         running},
        {"Qwen Code", AgentProvider::qwenCode, AgentHookProvider::qwen, jsonlLog(".qwen", "chats/"),
         "1b4e28ba-2fa1-41d2-883f-0016d3cca427", "2c5f39cb-3fb2-42e3-994f-1127e4ddb538", "Notification",
         R"({"hook_event_name":"Notification","session_id":"1b4e28ba-2fa1-41d2-883f-0016d3cca427",)"
         R"("prompt_id":"p-1","notification_type":"idle_prompt"})",
         waitingForUser},
        // Qoder's events name no turn, so its hook vouches for no phase: the row reads unknown
        // from the hook's observation.
        {"Qoder", AgentProvider::qoder, AgentHookProvider::qoder, jsonlLog(".qoder"),
         "3d6a4adc-40c3-43f4-aa50-2238f5eec649", "4e7b5bed-51d4-44a5-bb61-3349a6ffd75a", "Stop",
         R"({"hook_event_name":"Stop","session_id":"3d6a4adc-40c3-43f4-aa50-2238f5eec649"})", unknown},
        {"CodeBuddy", AgentProvider::codeBuddy, AgentHookProvider::codebuddy, jsonlLog(".codebuddy"),
         "5f8c6cfe-62e5-45b6-8c72-4451b7a0e86b", "6a9d7d0f-73f6-46c7-9d83-5562c8b1f97c", "Notification",
         R"({"hook_event_name":"Notification","session_id":"5f8c6cfe-62e5-45b6-8c72-4451b7a0e86b",)"
         R"("generation_id":"g-1","version":"2.164.0","notification_type":"permission_prompt"})",
         waitingForApproval},
        {"Kimi Code, work-directory layout", AgentProvider::kimiCode, AgentHookProvider::kimi,
         kimiWorkDirectoryLog, "5a4b3c2d-1e0f-4a1b-8c2d-3e4f5a6b7c8d", "8b0e8e1a-84a7-47d8-ae94-6673d9c20a8d",
         "TurnStarted",
         R"({"hook_event_name":"TurnStarted","session_id":"5a4b3c2d-1e0f-4a1b-8c2d-3e4f5a6b7c8d","turn_id":1})",
         running},
        {"Kimi Code, current layout", AgentProvider::kimiCode, AgentHookProvider::kimi, kimiCurrentLog,
         "session_9c1f", "session_0d2a", "TurnStarted",
         R"({"hook_event_name":"TurnStarted","session_id":"session_9c1f","turn_id":"t-1"})", running},
        {"Cursor", AgentProvider::cursor, AgentHookProvider::cursor, cursorLog,
         "9d1e9f2b-95b8-48e9-bfa5-7784ead31b9e", "ae2fa03c-a6c9-49fa-80b6-8895fbe42caf", "stop",
         R"({"hook_event_name":"stop","conversation_id":"9d1e9f2b-95b8-48e9-bfa5-7784ead31b9e",)"
         R"("generation_id":"g-1","status":"completed"})",
         turnEnded},
    };

    TemporaryDirectory home;
    TemporaryDirectory data;
    StoreOverFakes fakes{qs(data.path())};
    const Instant now = currentInstant();
    fakes.clock->setNow(now);
    // Out of demo mode: the imported archive says so.
    fakes.importedLoad->archive = ImportedSessionArchive{1, {}, false};
    SessionSources& sources = *fakes.build().sessionSources();

    for (const Agent& agent : agents) {
        agent.log(home, agent.hooked, hookedTitle(agent), now);
        agent.log(home, agent.quiet, quietTitle(agent), now);
    }
    QList<AgentSession> logged;
    QList<AgentHookSessionObservation> observed;
    QList<AgentSession> hookRows;
    const LocalSessionDirectoryReader reader(qs(home.path()), {}, 200);
    for (const AgentProvider& provider :
         {AgentProvider::claude, AgentProvider::qwenCode, AgentProvider::qoder, AgentProvider::codeBuddy,
          AgentProvider::kimiCode, AgentProvider::cursor})
        logged.append(reader.read(provider, now).sessions);
    for (const Agent& agent : agents) {
        for (const AgentHookSessionObservation& observation : observe(agent, now)) {
            observed.append(observation);
            hookRows.append(agentHookSessionRow(observation));
        }
    }
    ASSERT_EQ(logged.size(), 2 * qsizetype(agents.size()));
    ASSERT_EQ(hookRows.size(), qsizetype(agents.size()));
    fakes.directory->publish(logged);
    fakes.officialHooks->seen = observed;
    fakes.officialHooks->publish(hookRows);

    EXPECT_EQ(sources.sessions().size(), logged.size()) << "one row per session";
    EXPECT_EQ(sources.liveTasks().size(), qsizetype(agents.size())) << "one task per hooked session";
    for (const Agent& agent : agents) {
        // The row of the agent's log titled `title`.
        const auto listed = [&](const std::string& title) -> const AgentSession* {
            for (const AgentSession& session : sources.sessions()) {
                if (session.provider == agent.provider && session.title == qs(title))
                    return &session;
            }
            return nullptr;
        };
        const AgentSession* hooked = listed(hookedTitle(agent));
        const AgentSession* quiet = listed(quietTitle(agent));
        if (!hooked || !quiet) {
            ADD_FAILURE() << agent.what << ": a session of its log is not listed";
            continue;
        }
        EXPECT_EQ(rawValue(hooked->phase), rawValue(agent.expected)) << agent.what << ": the list";
        EXPECT_EQ(rawValue(quiet->phase), rawValue(SessionPhase::unknown)) << agent.what << ": the list";
        const auto task = sources.liveTasksByID().constFind(hooked->id);
        if (task == sources.liveTasksByID().cend()) {
            ADD_FAILURE() << agent.what << ": the panel is not handed the row its log lists";
            continue;
        }
        EXPECT_EQ(rawValue(task->phase), rawValue(agent.expected)) << agent.what << ": the panel";
        EXPECT_TRUE(task->hookObserved) << agent.what;
    }
}

} // namespace
} // namespace ferrolune::hookedSessionRowsTest
