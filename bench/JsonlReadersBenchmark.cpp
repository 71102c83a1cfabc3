// The JSONL walk at its limits: 500 Claude Code logs of 128 KiB read cold, again unchanged by a
// reader that keeps its memo, with one log appended to, and as 500 logs of lines that are no
// JSON; and one log of 500 MB, of which only the sampled ends may be read.
#include "bench/support/PeakMemory.h"
#include "core/sessions/LocalSessionDirectoryReader.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using ferrolune::AgentProvider;
using ferrolune::LocalSessionDirectoryReader;

const double nowUnix = 1'800'000'000;
constexpr int projectCount = 25;
constexpr int logsPerProject = 20;
constexpr long logSize = 131072;
constexpr long hugeLogSize = 500L * 1024 * 1024;

std::string uuidOf(int number)
{
    char id[37];
    std::snprintf(id, sizeof id, "0f8fad5b-d9cb-469f-a165-%012d", number);
    return id;
}

// A field of /proc/self/status or /proc/self/io, in the units the kernel writes it.
long procValue(const char* file, const std::string& field)
{
    std::ifstream in(file);
    std::string name;
    long value = 0;
    while (in >> name) {
        if (name == field + ":" && in >> value)
            return value;
        in.ignore(4096, '\n');
    }
    return -1;
}

// Starts a new peak-memory measurement and returns the resident size it starts from, in KiB.
long resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return procValue("/proc/self/status", "VmRSS");
}

// A home directory with a Claude Code data root, removed with the process.
class Home
{
public:
    enum class Kind
    {
        logs,
        noJson,
        huge
    };

    explicit Home(Kind kind)
    {
        char pattern[] = "/tmp/ferrolune-jsonl-bench-XXXXXX";
        m_path = std::filesystem::canonical(::mkdtemp(pattern));
        if (kind == Kind::huge)
            fillHuge();
        else
            fillLogs(kind == Kind::noJson);
    }
    ~Home() { std::filesystem::remove_all(m_path); }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    LocalSessionDirectoryReader reader() const
    {
        return LocalSessionDirectoryReader(QString::fromStdString(m_path), {}, 500);
    }

    // Drops the logs from the page cache, so that the next read comes from the disk.
    void evict() const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path)) {
            if (!entry.is_regular_file())
                continue;
            const int descriptor = ::open(entry.path().c_str(), O_RDONLY);
            ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
            ::close(descriptor);
        }
    }

    // One more line at the end of the first log.
    void append() const
    {
        const std::string id = uuidOf(0);
        std::ofstream(m_path + "/.claude/projects/-work-project-0/" + id + ".jsonl", std::ios::app)
            << userLine(id, "/work/project-0");
    }

private:
    static std::string userLine(const std::string& id, const std::string& directory)
    {
        return R"({"type":"user","sessionId":")" + id + R"(","cwd":")" + directory +
               R"(","message":{"role":"user","content":"Refactor the parser"}})"
               "\n";
    }

    // 500 logs of exactly 128 KiB: read whole, every line decoded. Without JSON, every line
    // but the first is "x" or "1".
    void fillLogs(bool noJson) const
    {
        for (int project = 0; project < projectCount; ++project) {
            const std::string directory =
                m_path + "/.claude/projects/-work-project-" + std::to_string(project);
            std::filesystem::create_directories(directory);
            for (int file = 0; file < logsPerProject; ++file) {
                const std::string id = uuidOf(project * logsPerProject + file);
                std::string content = userLine(id, "/work/project-" + std::to_string(project));
                const std::string title = R"({"type":"custom-title","sessionId":")" + id +
                                          R"(","customTitle":"Parser work"})"
                                          "\n";
                const std::string reply = R"({"type":"assistant","sessionId":")" + id +
                                          R"(","cwd":"/work/app","message":{"content":")" +
                                          std::string(900, 'x') + "\"}}\n";
                if (noJson) {
                    while (content.size() + 2 <= logSize - 1)
                        content += content.size() % 4 == 0 ? "x\n" : "1\n";
                }
                while (content.size() + reply.size() + title.size() <= logSize)
                    content += reply;
                if (content.size() + title.size() < logSize)
                    content += title;
                content.append(logSize - content.size() - 1, ' ');
                content += '\n';
                std::ofstream(directory + "/" + id + ".jsonl") << content;
            }
        }
    }

    // One sparse log of 500 MB with real lines only at both ends.
    void fillHuge() const
    {
        const std::string directory = m_path + "/.claude/projects/-work-huge";
        std::filesystem::create_directories(directory);
        const std::string id = uuidOf(1);
        const std::string path = directory + "/" + id + ".jsonl";
        std::ofstream(path) << userLine(id, "/work/huge");
        std::filesystem::resize_file(path, hugeLogSize - 4096);
        std::ofstream end(path, std::ios::app);
        end << '\n';
        for (long size = hugeLogSize - 4095; size < hugeLogSize;) {
            const std::string line = userLine(id, "/work/huge");
            end << line;
            size += static_cast<long>(line.size());
        }
    }

    std::string m_path;
};

const Home& logs()
{
    static const Home shared(Home::Kind::logs);
    return shared;
}

const Home& noJsonLogs()
{
    static const Home shared(Home::Kind::noJson);
    return shared;
}

const Home& hugeLog()
{
    static const Home shared(Home::Kind::huge);
    return shared;
}

const ferrolune::Instant now = ferrolune::instantFromUnix(nowUnix);

enum class Read
{
    // A new reader each time, the files out of the page cache.
    cold,
    // A new reader each time, the files cached: the price of parsing.
    fresh,
    // One reader kept across reads, nothing changed.
    unchanged,
    // One reader kept across reads, one log appended to before each.
    appended
};

void measure(benchmark::State& state, const Home& home, Read mode)
{
    const LocalSessionDirectoryReader kept = home.reader();
    // The memo fills once, and only with files whose last change lies before the read began.
    benchmark::DoNotOptimize(kept.read(AgentProvider::claude, now));
    long peak = 0;
    qsizetype sessions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (mode == Read::cold)
            home.evict();
        if (mode == Read::appended)
            home.append();
        std::optional<LocalSessionDirectoryReader> fresh;
        if (mode == Read::cold || mode == Read::fresh)
            fresh.emplace(home.reader());
        const long start = resetPeak();
        state.ResumeTiming();
        const auto snapshot = (fresh ? *fresh : kept).read(AgentProvider::claude, now);
        sessions = snapshot.sessions.size();
        benchmark::DoNotOptimize(sessions);
        state.PauseTiming();
        peak = std::max(peak, ferrolune::bench::peakResidentKiB() - start);
        state.ResumeTiming();
    }
    state.counters["sessions"] = static_cast<double>(sessions);
    state.counters["peakKiB"] = static_cast<double>(peak);
    state.counters["residentKiB"] = static_cast<double>(procValue("/proc/self/status", "VmRSS"));
}

void readLogs(benchmark::State& state, Read mode)
{
    measure(state, logs(), mode);
}

void readNoJsonLogs(benchmark::State& state, Read mode)
{
    measure(state, noJsonLogs(), mode);
}

BENCHMARK_CAPTURE(readLogs, cold, Read::cold)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(readLogs, fresh, Read::fresh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(readLogs, unchanged, Read::unchanged)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(readLogs, appended, Read::appended)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(readNoJsonLogs, cold, Read::cold)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(readNoJsonLogs, fresh, Read::fresh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void readHugeLog(benchmark::State& state)
{
    const LocalSessionDirectoryReader reader = hugeLog().reader();
    long bytes = 0;
    qsizetype sessions = 0;
    for (auto _ : state) {
        const long before = procValue("/proc/self/io", "rchar");
        const auto snapshot = reader.read(AgentProvider::claude, now);
        bytes = procValue("/proc/self/io", "rchar") - before;
        sessions = snapshot.sessions.size();
    }
    state.counters["sessions"] = static_cast<double>(sessions);
    state.counters["bytesRead"] = static_cast<double>(bytes);
    state.counters["fileBytes"] = static_cast<double>(hugeLogSize);
}

BENCHMARK(readHugeLog)->Unit(benchmark::kMicrosecond);

} // namespace
