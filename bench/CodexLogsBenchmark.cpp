// Codex session logs: every line of a generated tree through the scanner and a reducer (warm and
// cold page cache), one observer configuration over 100 logs, and the observer's CPU while 10 of
// 100 watched logs grow at 1 MB/s. FERROLUNE_CODEX_BENCH_BYTES sizes the tree (default 256 MiB),
// FERROLUNE_CODEX_BENCH_DIR places it (default $TMPDIR/ferrolune-codex-bench); it is made once.
#include "bench/support/PeakMemory.h"
#include "core/codex/activity/CodexActivityObserver.h"
#include "core/codex/activity/CodexActivityReducer.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <QCoreApplication>
#include <QHash>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace ferrolune;
namespace fs = std::filesystem;

// Each log gets an equal share of the wanted bytes: 268435456 / 200 is 1342177 for the default
// size. Keep at least 100 files, because hundredSessions() takes the first 100 and at() throws
// beyond the end.
constexpr int fileCount = 200;

std::uint64_t treeBytes()
{
    // The value is a plain decimal byte count. Text that does not start with a number gives 0, and
    // each log then holds just its session_meta line.
    const char* value = std::getenv("FERROLUNE_CODEX_BENCH_BYTES");
    return value != nullptr ? std::strtoull(value, nullptr, 10) : 256ull * 1024 * 1024;
}

std::string uuid(int number)
{
    // An exact fit: 24 characters of prefix, 12 digits and the terminator. A number of more than
    // 12 digits would be cut short.
    char text[37];
    std::snprintf(text, sizeof text, "5a1c0de5-0000-4000-8000-%012d", number);
    return text;
}

// Turns a running count of seconds into a time in June 2025, wrapping to day 1 after 28 days. For
// example, 90061 is one day, one hour, one minute and one second, and its remainder by 1000 is 61,
// so the text is 2025-06-02T01:01:01.061Z.
std::string timestamp(int second)
{
    char text[40];
    std::snprintf(text, sizeof text, "2025-06-%02dT%02d:%02d:%02d.%03dZ", 1 + second / 86400 % 28,
                  second / 3600 % 24, second / 60 % 60, second % 60, second % 1000);
    return text;
}

// Output text with escapes and non-ASCII letters, as tools print it.
std::string output(std::size_t size)
{
    // In the raw literal \n, \t and \" stay as two characters each. They are thus valid JSON
    // escapes already, and the text can go into a record without a real line break splitting it.
    static const std::string piece =
        R"(total 48\n-rw-r--r-- 1 dev dev 1423 Jun  1 10:00 \"main.rs\"\n\tÄnderung – 変更\n)";
    std::string text;
    text.reserve(size + piece.size());
    // Adds whole pieces, so no escape or multi-byte letter is cut. The result can exceed the size
    // by less than one piece, which the reservation above allows for.
    while (text.size() < size)
        text += piece;
    return text;
}

// One turn of a Codex session, lines as Codex writes them.
void writeTurn(std::ofstream& log, const std::string& thread, int turn, int& second, std::mt19937& random)
{
    // The caller's second moves on at the start of the task, after each tool and at the end, so a
    // turn with 3 tools advances it by 5 and the next turn goes on from there.
    const std::string id = "turn-" + std::to_string(turn);
    log << R"({"timestamp":")" << timestamp(second) << R"(","type":"turn_context","payload":{"turn_id":")"
        << id
        << R"(","cwd":"/home/dev/project","approval_policy":"on-request","sandbox_policy":{"mode":"workspace-write"},"model":"gpt-5-codex","effort":"medium","summary":"auto"}})"
        << '\n';
    log << R"({"timestamp":")" << timestamp(second++)
        << R"(","type":"event_msg","payload":{"type":"task_started","thread_id":")" << thread
        << R"(","turn_id":")" << id << R"(","model_context_window":272000}})" << '\n';
    // Gives 3 to 10 tools. About one output in twenty asks for 200000 to 259999 bytes and the
    // others for 500 to 16499, so a single turn can grow well past a megabyte.
    const int tools = 3 + static_cast<int>(random() % 8);
    for (int tool = 0; tool < tools; ++tool) {
        // Mostly a few kilobytes; now and then close to 256 KiB.
        const std::size_t size = random() % 20 == 0 ? 200000 + random() % 60000 : 500 + random() % 16000;
        log << R"({"timestamp":")" << timestamp(second)
            << R"(","type":"response_item","payload":{"type":"function_call","name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\"ls -la\"]}","call_id":"call_)"
            << tool << R"("}})" << '\n';
        log << R"({"timestamp":")" << timestamp(second)
            << R"(","type":"response_item","payload":{"type":"function_call_output","call_id":"call_)" << tool
            << R"(","output":")" << output(size) << R"("}})" << '\n';
        // Milliseconds, computed in long long because the product does not fit 32 bits. With
        // second at 1000 this is 1748308200000, and the start written below is 900 ms earlier.
        const long long completed = (978307200LL + 770000000LL + second) * 1000;
        log << R"({"timestamp":")" << timestamp(second++)
            << R"(","type":"event_msg","payload":{"type":"item_completed","turn_id":")" << id
            << R"(","item":{"type":"CommandExecution","id":"item_)" << tool
            << R"(","exit_code":0},"started_at_ms":)" << completed - 900 << R"(,"completed_at_ms":)"
            << completed << "}}\n";
        log << R"({"timestamp":")" << timestamp(second)
            << R"(","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":)"
            << 10000 + tool
            << R"(,"cached_input_tokens":8192,"output_tokens":512,"reasoning_output_tokens":128,"total_tokens":10640},"last_token_usage":{"input_tokens":1200,"cached_input_tokens":1024,"output_tokens":64,"reasoning_output_tokens":0,"total_tokens":1264},"model_context_window":272000},"rate_limits":{"primary":{"used_percent":12.0,"window_minutes":300,"resets_in_seconds":9000}}}})"
            << '\n';
    }
    log << R"({"timestamp":")" << timestamp(second++)
        << R"(","type":"event_msg","payload":{"type":"task_complete","turn_id":")" << id
        << R"(","last_agent_message":"Done: the tests pass."}})" << '\n';
}

// The logs are listed by file number, so the same index names the same log in every run.
struct Tree
{
    fs::path sessions;
    std::vector<std::pair<std::string, fs::path>> logs; // thread, path
    std::uint64_t bytes = 0;
};

// The static makes the tree once per process and all three benchmarks share it. Across runs the
// files on disk are reused when the marker for the wanted size is there; the paths are worked out
// again either way.
const Tree& tree()
{
    static const Tree made = [] {
        Tree result;
        const char* place = std::getenv("FERROLUNE_CODEX_BENCH_DIR");
        const fs::path root =
            place != nullptr ? fs::path(place) : fs::temp_directory_path() / "ferrolune-codex-bench";
        result.sessions = root / "sessions";
        const std::uint64_t wanted = treeBytes();
        // The size is part of the name, as in made-268435456, so asking for another size finds no
        // marker and builds the tree anew.
        const fs::path marker = root / ("made-" + std::to_string(wanted));
        const bool ready = fs::exists(marker);
        // Clears everything under root, so FERROLUNE_CODEX_BENCH_DIR has to name a directory that
        // holds nothing but this tree.
        if (!ready)
            fs::remove_all(root);
        // The fixed seed gives the same tool counts and output sizes each time a tree of the same
        // size is built, so runs stay comparable.
        std::mt19937 random(7);
        for (int file = 0; file < fileCount; ++file) {
            const std::string thread = uuid(file);
            char day[32];
            // Files 0, 28 and 56 share day 01; the thread id in the file name keeps them apart.
            std::snprintf(day, sizeof day, "2025/06/%02d", 1 + file % 28);
            const fs::path directory = result.sessions / day;
            const fs::path path = directory / ("rollout-2025-06-01T10-00-00-" + thread + ".jsonl");
            result.logs.emplace_back(thread, path);
            if (!ready) {
                fs::create_directories(directory);
                std::ofstream log(path, std::ios::binary);
                log << R"({"timestamp":"2025-06-01T10:00:00.000Z","type":"session_meta","payload":{"id":")"
                    << thread
                    << R"(","cwd":"/home/dev/project","originator":"codex_cli_rs","cli_version":"0.40.0"}})"
                    << '\n';
                // Each log starts 1000 seconds after the one before it: file 3 begins at 00:50:00
                // on the first day.
                int second = file * 1000;
                // The size is checked between turns, so a log can pass its share by up to one
                // turn. If writing fails, tellp() gives -1, which becomes a huge unsigned number
                // and ends the loop.
                for (int turn = 0; static_cast<std::uint64_t>(log.tellp()) < wanted / fileCount; ++turn)
                    writeTurn(log, thread, turn, second, random);
            }
            // Measured once the stream above has been closed, so buffered text is included. It is
            // measured on reuse too, since watchGrowing() appends to these logs and they stay
            // longer afterwards.
            result.bytes += fs::file_size(path);
        }
        // Written last, so a run stopped halfway leaves no marker and the next one starts over.
        // Only the marker's existence is checked; the number inside is not read back.
        if (!ready)
            std::ofstream(marker) << result.bytes;
        return result;
    }();
    return made;
}

using ferrolune::bench::peakResidentKiB;

// Takes the rchar count of the whole process: bytes returned by read calls, whether they came from
// disk or the page cache. Gives 0 when the file or the entry is absent.
std::uint64_t bytesReadBySyscalls()
{
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);) {
        if (line.starts_with("rchar:"))
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Every line of every log, read in 1 MiB pieces, through one reducer per log.
void readAll(const Tree& logs, bool cold, std::size_t& phases)
{
    std::vector<char> buffer(1024 * 1024);
    // Holds the start of a line whose end lies in a later piece. If one piece ends in {"a": and
    // the next begins with 1} and a newline, the reducer gets {"a":1} as one line.
    std::string carry;
    for (const auto& [thread, path] : logs.logs) {
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        // Offset and length 0 mean the whole file. The kernel drops only clean pages, so pages
        // still waiting to be written can stay cached.
        if (cold)
            ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
        const QString expected = QString::fromStdString(thread);
        CodexActivityReducer reducer;
        // A last line without a newline is never consumed; clearing it here keeps it from being
        // joined to the next log's first line.
        carry.clear();
        for (;;) {
            const ssize_t count = PosixIO::readSome(file.get(), buffer.data(), buffer.size());
            // End of file and a read error both end this log without a report, and the loop goes
            // on with the next one.
            if (count <= 0)
                break;
            std::string_view rest(buffer.data(), static_cast<std::size_t>(count));
            for (std::size_t newline = rest.find('\n'); newline != std::string_view::npos;
                 newline = rest.find('\n')) {
                if (carry.empty()) {
                    // A line that lies whole in the buffer is passed as a view without copying.
                    // The view is valid only until the next read overwrites the buffer.
                    reducer.consume(rest.substr(0, newline), expected);
                } else {
                    carry.append(rest.substr(0, newline));
                    reducer.consume(carry, expected);
                    carry.clear();
                }
                rest.remove_prefix(newline + 1);
            }
            // Appends rather than assigns, because a line longer than the buffer can span several
            // pieces without a newline.
            carry.append(rest);
        }
        // Adding up the final phases gives the caller a value that depends on every log, which it
        // hands to DoNotOptimize so the work cannot be dropped.
        phases += static_cast<std::size_t>(reducer.phase());
    }
}

void scanTree(benchmark::State& state)
{
    // Fetched before the loop, so making the tree is not part of the measured time.
    const Tree& logs = tree();
    const bool cold = state.range(0) == 1;
    for (auto _ : state) {
        std::size_t phases = 0;
        readAll(logs, cold, phases);
        benchmark::DoNotOptimize(phases);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(logs.bytes));
    state.counters["treeMiB"] = static_cast<double>(logs.bytes) / (1024 * 1024);
    state.counters["peakRssMiB"] = static_cast<double>(peakResidentKiB()) / 1024;
}

// A process may have only one QCoreApplication, so an existing one is kept. The new one is never
// deleted, and its arguments are static because it goes on referring to them.
void ensureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "codex_logs_bench";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

QHash<QString, QString> hundredSessions(const Tree& logs)
{
    QHash<QString, QString> sessions;
    for (int file = 0; file < 100; ++file) {
        const auto& [thread, path] = logs.logs.at(static_cast<std::size_t>(file));
        sessions.insert(QStringLiteral("codex-live:") + QString::fromStdString(thread),
                        QString::fromStdString(path.string()));
    }
    return sessions;
}

// From configure to the first publication, over 100 logs of the tree.
void configureHundred(benchmark::State& state)
{
    ensureApplication();
    const Tree& logs = tree();
    const QString home = QString::fromStdString(logs.sessions.parent_path().string());
    std::uint64_t bytesRead = 0;
    for (auto _ : state) {
        // These three are declared before the observer and so outlive it: its callback refers to
        // them and may run on another thread.
        std::mutex lock;
        std::condition_variable published;
        bool done = false;
        CodexActivityObserver observer(home, {},
                                       [&](const CodexActivityObserver::Snapshots&) {
                                           const std::lock_guard guard(lock);
                                           done = true;
                                           published.notify_one();
                                       },
                                       {.tickMilliseconds = std::nullopt});
        // Taken before the clock starts, so reading /proc is left out of the time.
        const std::uint64_t before = bytesReadBySyscalls();
        const auto start = std::chrono::steady_clock::now();
        observer.configure(hundredSessions(logs));
        // Locked only after configure() has returned. Were it held during the call, a publication
        // made from inside configure() would block on the same mutex.
        std::unique_lock guard(lock);
        // The done flag covers a publication that came before this wait, whose notification would
        // otherwise be missed, as well as spurious wakeups.
        published.wait(guard, [&] { return done; });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Overwritten in each iteration, so the counter shows the last one.
        bytesRead = bytesReadBySyscalls() - before;
    }
    state.counters["bytesRead"] = static_cast<double>(bytesRead);
    // A yardstick of 26227200 bytes, printed beside bytesRead for comparison; going over it does
    // not fail the run.
    state.counters["bytesAllowed"] = 100.0 * (262144 + 128);
    state.counters["peakRssMiB"] = static_cast<double>(peakResidentKiB()) / 1024;
}

// User and kernel time of all threads in the process together, including those that have ended.
double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts the calling thread alone, so the writer has to call it itself, both at its start and at
// its end.
double threadCpuSeconds()
{
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// The observer's share of a core while it watches 100 logs, 10 of them growing at 1 MB/s.
void watchGrowing(benchmark::State& state)
{
    ensureApplication();
    const Tree& logs = tree();
    const QString home = QString::fromStdString(logs.sessions.parent_path().string());
    const double seconds = static_cast<double>(state.range(0));
    for (auto _ : state) {
        CodexActivityObserver observer(
            home, [](const QString&) {}, [](const CodexActivityObserver::Snapshots&) {});
        observer.configure(hundredSessions(logs));
        // Set by the writer thread and read after join(), which orders the two accesses, so it
        // needs no lock or atomic.
        double writerCpu = 0;
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::thread writer([&] {
            const double threadStart = threadCpuSeconds();
            // One line is a little over 9900 bytes, so ten of them per step and ten steps a second
            // come to about 1 MB/s for each log.
            const std::string line =
                R"({"timestamp":"2025-06-01T10:00:00.000Z","type":"response_item","payload":{"type":"function_call_output","output":")" +
                std::string(9800, 'o') + "\"}}\n";
            // Append mode keeps what the logs already hold. The added lines are not removed
            // afterwards.
            std::vector<std::ofstream> growing;
            for (int file = 0; file < 10; ++file)
                growing.emplace_back(logs.logs.at(static_cast<std::size_t>(file)).second,
                                     std::ios::app | std::ios::binary);
            // 100 KB per log every 100 ms.
            for (int step = 0; step < static_cast<int>(seconds * 10); ++step) {
                for (auto& log : growing) {
                    for (int piece = 0; piece < 10; ++piece)
                        log << line;
                    // Pushes the step's text out of the stream's buffer, so the file grows on
                    // schedule and not whenever the buffer happens to fill.
                    log.flush();
                }
                // Each deadline counts from the common start, so writing time does not add up to
                // drift: step 0 ends at 100 ms and step 99 at 10 s. A late step does not sleep,
                // and the next ones catch up.
                std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (step + 1)));
            }
            writerCpu = threadCpuSeconds() - threadStart;
        });
        // The main thread is blocked here for the whole measurement, so it uses next to no CPU and
        // runs no event loop meanwhile.
        writer.join();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        // What the process used without the writer's part, as a share of one core. With 0.5 s in
        // all, 0.2 s for the writer and 10 s of wall time it is 3 percent; several busy threads
        // could take it above 100.
        state.counters["observerCpuPercent"] = 100 * (processCpuSeconds() - cpuBefore - writerCpu) / wall;
    }
}

} // namespace

// Argument 0: page cache warm; 1: each log dropped from the cache before it is read.
BENCHMARK(scanTree)
    ->Name("CodexLogs/scanAndReduce")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Manual time limits the figure to the span from configure() to the first publication, leaving out
// the making and destroying of the observer.
BENCHMARK(configureHundred)
    ->Name("CodexLogs/configure100")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// The argument is the number of seconds to write for, so the reported time simply follows it and
// the result to look at is observerCpuPercent.
BENCHMARK(watchGrowing)
    ->Name("CodexLogs/watch100grow10")
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
