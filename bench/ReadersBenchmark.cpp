// A cold read of each database- or file-backed agent, at the limits one read may reach.
#include "core/sessions/LocalSessionDirectoryReader.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using ferrolune::AgentProvider;
using ferrolune::LocalSessionDirectoryReader;

const double nowUnix = 1'800'000'000;

void execute(const std::string& path, const std::string& sql)
{
    sqlite3* handle = nullptr;
    sqlite3_open(path.c_str(), &handle);
    sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(handle);
}

// A home directory filled once per process with data at every agent's limits.
class Home
{
public:
    Home()
    {
        char pattern[] = "/tmp/ferrolune-readers-bench-XXXXXX";
        m_path = ::mkdtemp(pattern);
        m_path = std::filesystem::canonical(m_path);
        fillGemini();
        fillOpenCode();
        fillCursor();
    }
    ~Home() { std::filesystem::remove_all(m_path); }

    LocalSessionDirectoryReader reader() const
    {
        return LocalSessionDirectoryReader(QString::fromStdString(m_path), {}, 500);
    }

private:
    // 500 chat logs of 160 KiB, so each is sampled at both ends.
    void fillGemini() const
    {
        const std::string padding = R"({"type":"message","content":")" + std::string(1000, 'x') + "\"}\n";
        for (int project = 0; project < 10; ++project) {
            const std::string chats = m_path + "/.gemini/tmp/project-" + std::to_string(project) + "/chats";
            std::filesystem::create_directories(chats);
            for (int file = 0; file < 50; ++file) {
                char id[37];
                std::snprintf(id, sizeof id, "0f8fad5b-d9cb-469f-a165-%06d%06d", project, file);
                std::ofstream out(chats + "/session-" + std::to_string(file) + ".jsonl");
                out << R"({"sessionId":")" << id << R"(","projectHash":"abcdef0123456789"})"
                    << "\n";
                for (int line = 0; line < 160; ++line)
                    out << padding;
                out << R"({"$set":{"summary":"Refactor the parser"}})"
                    << "\n";
            }
        }
    }

    // Both databases with more rows than one read examines.
    void fillOpenCode() const
    {
        std::filesystem::create_directories(m_path + "/.local/share/opencode");
        for (const char* name : {"opencode-v2.db", "opencode.db"}) {
            execute(
                m_path + "/.local/share/opencode/" + name,
                "CREATE TABLE session_v2(id TEXT, title TEXT, directory TEXT, time_updated INTEGER);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                "INSERT INTO session_v2 SELECT 'ses_' || i, 'Session ' || i, '/work/project-' || (i % 40), " +
                    std::to_string(static_cast<long long>(nowUnix * 1000)) + " - i * 1000 FROM n;");
        }
    }

    // More composers than the row cap.
    void fillCursor() const
    {
        const std::string directory = m_path + "/.config/Cursor/User/globalStorage";
        std::filesystem::create_directories(directory);
        execute(directory + "/state.vscdb",
                "CREATE TABLE composerHeaders(composerId TEXT, value TEXT, lastUpdatedAt INTEGER);"
                "CREATE TABLE cursorDiskKV(key TEXT, value BLOB);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                "INSERT INTO composerHeaders SELECT printf('0f8fad5b-d9cb-469f-a165-%012d', i), "
                "json_object('name', 'Composer ' || i, 'workspaceIdentifier', json_object('uri', "
                "json_object('fsPath', "
                "'/work/project-' || (i % 40)))), " +
                    std::to_string(static_cast<long long>(nowUnix * 1000)) + " - i * 1000 FROM n;");
    }

    std::string m_path;
};

const Home& home()
{
    static const Home shared;
    return shared;
}

void coldRead(benchmark::State& state, const char16_t* providerID)
{
    const AgentProvider provider(QString::fromUtf16(providerID));
    const LocalSessionDirectoryReader reader = home().reader();
    const ferrolune::Instant now = ferrolune::instantFromUnix(nowUnix);
    for (auto _ : state) {
        const auto snapshot = reader.read(provider, now);
        benchmark::DoNotOptimize(snapshot.sessions.size());
    }
}

BENCHMARK_CAPTURE(coldRead, gemini, u"gemini-cli")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(coldRead, opencode, u"opencode")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(coldRead, cursor, u"cursor")->Unit(benchmark::kMillisecond);

} // namespace
