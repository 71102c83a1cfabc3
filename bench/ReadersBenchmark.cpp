// A cold read of each database- or file-backed agent, at the limits one read may reach.
#include "bench/support/PeakMemory.h"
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

// A home directory filled once per process with data at one agent's limits.
class Home
{
public:
    enum class Fill
    {
        gemini,
        openCodeDatabases,
        openCodeFiles,
        cursorLiveWal,
    };

    explicit Home(Fill fill)
    {
        char pattern[] = "/tmp/ferrolune-readers-bench-XXXXXX";
        m_path = ::mkdtemp(pattern);
        m_path = std::filesystem::canonical(m_path);
        switch (fill) {
        case Fill::gemini:
            fillGemini();
            break;
        case Fill::openCodeDatabases:
            fillOpenCode();
            break;
        case Fill::openCodeFiles:
            fillOpenCodeFiles();
            break;
        case Fill::cursorLiveWal:
            fillCursor();
            break;
        }
    }
    ~Home()
    {
        if (m_writer)
            sqlite3_close(m_writer);
        std::filesystem::remove_all(m_path);
    }

    const std::string& path() const { return m_path; }

    LocalSessionDirectoryReader reader() const
    {
        // Private database copies stay inside the benchmark's home.
        return LocalSessionDirectoryReader(
            QString::fromStdString(m_path),
            {{u"XDG_CACHE_HOME"_s, QString::fromStdString(m_path + "/.cache")}}, 500);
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

    // The older layout: 500 session files just under the 256 KiB a file may have.
    void fillOpenCodeFiles() const
    {
        const std::string padding(250 * 1024, 'x');
        for (int project = 0; project < 10; ++project) {
            const std::string folder =
                m_path + "/.local/share/opencode/storage/session/project-" + std::to_string(project);
            std::filesystem::create_directories(folder);
            for (int file = 0; file < 50; ++file) {
                const auto id = "ses_" + std::to_string(project) + "_" + std::to_string(file);
                std::ofstream out(folder + "/" + id + ".json");
                out << R"({"id":")" << id << R"(","title":"Session )" << file
                    << R"(","directory":"/work/project-)" << project << R"(","notes":")" << padding
                    << R"(","time":{"updated":)" << static_cast<long long>(nowUnix * 1000) - file * 1000
                    << "}}";
            }
        }
    }

    // A 200 MB state database with more composers than the row cap, and a write-ahead log kept
    // live by an open writer, so every read goes through a private copy.
    void fillCursor()
    {
        const std::string directory = m_path + "/.config/Cursor/User/globalStorage";
        std::filesystem::create_directories(directory);
        const std::string database = directory + "/state.vscdb";
        execute(database, "CREATE TABLE composerHeaders(composerId TEXT, value TEXT, lastUpdatedAt INTEGER);"
                          "CREATE TABLE cursorDiskKV(key TEXT, value BLOB);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                          "INSERT INTO cursorDiskKV SELECT 'blob:' || i, randomblob(100000) FROM n;"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                          "INSERT INTO composerHeaders SELECT printf('0f8fad5b-d9cb-469f-a165-%012d', i), "
                          "json_object('name', 'Composer ' || i, 'workspaceIdentifier', json_object('uri', "
                          "json_object('fsPath', "
                          "'/work/project-' || (i % 40)))), " +
                              std::to_string(static_cast<long long>(nowUnix * 1000)) + " - i * 1000 FROM n;");
        sqlite3_open(database.c_str(), &m_writer);
        sqlite3_exec(m_writer,
                     "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                     "UPDATE composerHeaders SET lastUpdatedAt = lastUpdatedAt + 1 WHERE rowid % 3 = 0;",
                     nullptr, nullptr, nullptr);
    }

    std::string m_path;
    sqlite3* m_writer = nullptr;
};

using ferrolune::bench::peakResidentKiB;

void coldRead(benchmark::State& state, const char16_t* providerID, Home::Fill fill)
{
    const Home home(fill);
    const AgentProvider provider(QString::fromUtf16(providerID));
    const ferrolune::Instant now = ferrolune::instantFromUnix(nowUnix);
    qsizetype sessions = 0;
    for (auto _ : state) {
        // A new reader each time: nothing is known from an earlier read.
        const LocalSessionDirectoryReader reader = home.reader();
        const auto snapshot = reader.read(provider, now);
        sessions = snapshot.sessions.size();
        benchmark::DoNotOptimize(sessions);
    }
    state.counters["sessions"] = static_cast<double>(sessions);
    // The whole process's peak: run one case per process (--benchmark_filter) to read it per agent.
    state.counters["peakResidentKiB"] = static_cast<double>(peakResidentKiB());
}

// One reader kept across reads, as the application keeps it, while an agent rewrites one of
// its session files between reads: the cost of a read that has one change to take in.
void oneChanged(benchmark::State& state, const char16_t* providerID, Home::Fill fill, std::string changed)
{
    const Home home(fill);
    const AgentProvider provider(QString::fromUtf16(providerID));
    const LocalSessionDirectoryReader reader = home.reader();
    const ferrolune::Instant now = ferrolune::instantFromUnix(nowUnix);
    const std::string file = home.path() + changed;
    std::string content;
    {
        std::ifstream in(file);
        content.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A byte of padding in the middle, so the session stays what it was.
    const auto offset = static_cast<std::streamoff>(content.rfind('x', content.size() / 2));
    reader.read(provider, now);
    std::size_t sessions = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(offset);
        out.put(static_cast<char>('a' + round++ % 20));
        out.close();
        state.ResumeTiming();
        const auto snapshot = reader.read(provider, now);
        sessions = static_cast<std::size_t>(snapshot.sessions.size());
        benchmark::DoNotOptimize(sessions);
    }
    state.counters["sessions"] = static_cast<double>(sessions);
    state.counters["peakResidentKiB"] = static_cast<double>(peakResidentKiB());
}

BENCHMARK_CAPTURE(coldRead, gemini, u"gemini-cli", Home::Fill::gemini)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(coldRead, opencodeDatabases, u"opencode", Home::Fill::openCodeDatabases)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(coldRead, opencodeFiles, u"opencode", Home::Fill::openCodeFiles)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(oneChanged, opencodeFiles, u"opencode", Home::Fill::openCodeFiles,
                  "/.local/share/opencode/storage/session/project-3/ses_3_7.json")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(oneChanged, gemini, u"gemini-cli", Home::Fill::gemini,
                  "/.gemini/tmp/project-3/chats/session-7.jsonl")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(coldRead, cursorLiveWal, u"cursor", Home::Fill::cursorLiveWal)
    ->Unit(benchmark::kMillisecond);

} // namespace
