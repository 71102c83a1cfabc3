// The JSONL walk at its limits: 500 Claude Code logs of 128 KiB read cold and again unchanged,
// and one log of 500 MB, of which only the sampled ends may be read.
#include "core/sessions/LocalSessionDirectoryReader.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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
    explicit Home(bool huge)
    {
        char pattern[] = "/tmp/ferrolune-jsonl-bench-XXXXXX";
        m_path = std::filesystem::canonical(::mkdtemp(pattern));
        if (huge)
            fillHuge();
        else
            fillLogs();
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

private:
    static std::string userLine(const std::string& id, const std::string& directory)
    {
        return R"({"type":"user","sessionId":")" + id + R"(","cwd":")" + directory +
               R"(","message":{"role":"user","content":"Refactor the parser"}})"
               "\n";
    }

    // 500 logs of exactly 128 KiB: read whole, every line decoded.
    void fillLogs() const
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
                while (content.size() + reply.size() + title.size() <= logSize)
                    content += reply;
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
    static const Home shared(false);
    return shared;
}

const Home& hugeLog()
{
    static const Home shared(true);
    return shared;
}

const ferrolune::Instant now = ferrolune::instantFromUnix(nowUnix);

void readLogs(benchmark::State& state, bool cold)
{
    const LocalSessionDirectoryReader reader = logs().reader();
    long peak = 0;
    qsizetype sessions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            logs().evict();
        const long start = resetPeak();
        state.ResumeTiming();
        const auto snapshot = reader.read(AgentProvider::claude, now);
        sessions = snapshot.sessions.size();
        benchmark::DoNotOptimize(sessions);
        peak = std::max(peak, procValue("/proc/self/status", "VmHWM") - start);
    }
    state.counters["sessions"] = static_cast<double>(sessions);
    state.counters["peakKiB"] = static_cast<double>(peak);
}

BENCHMARK_CAPTURE(readLogs, cold, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(readLogs, unchanged, false)->Unit(benchmark::kMillisecond)->UseRealTime();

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
