// The Codex desktop IPC client against the fake hub: 8 followed conversations streamed 100
// patches a second (patch-to-callback latency, peak memory), and its thread at rest, connected
// with 8 follows and with no socket at all (CPU and wake-ups per second).
#include "bench/support/PeakMemory.h"
#include "core/codex/CodexSessionID.h"
#include "core/codex/ipc/CodexRuntimeObserver.h"
#include "testsupport/CodexStreamingHub.h"
#include "testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ferrolune;
using Clock = std::chrono::steady_clock;

constexpr int followCount = 8;
const std::string clientID = "11111111-1111-4111-8111-111111111111";
const std::string ownerID = "22222222-2222-4222-8222-222222222222";

std::string threadID(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "bbbbbbbb-bbbb-4bbb-8bbb-%012d", n);
    return text;
}

QStringList sessions()
{
    QStringList ids;
    for (int n = 0; n < followCount; ++n)
        ids.append(CodexSessionID::sessionPrefix + QString::fromStdString(threadID(n)));
    return ids;
}

std::vector<std::string> threads()
{
    std::vector<std::string> ids;
    for (int n = 0; n < followCount; ++n)
        ids.push_back(threadID(n));
    return ids;
}

using ferrolune::bench::peakResidentKiB;

// The observer's thread: its CPU nanoseconds and context switches so far.
struct ThreadUse
{
    double cpuNanoseconds = 0;
    double switches = 0;
};

ThreadUse observerThreadUse()
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "fl-codex-ipc")
            continue;
        ThreadUse use;
        std::ifstream schedstat(task.path() / "schedstat");
        schedstat >> use.cpuNanoseconds;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos)
                use.switches += std::stod(line.substr(line.find(':') + 1));
        }
        return use;
    }
    return {};
}

void waitUntil(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void stream(benchmark::State& state)
{
    const double seconds = static_cast<double>(state.range(0));
    for (auto _ : state) {
        test::TemporaryDirectory home;
        test::CodexStreamingHub hub(home.path(), threads(), 100, clientID, ownerID);
        std::mutex mutex;
        std::vector<double> latencies;
        std::map<QString, SessionPhase> shown;
        std::atomic<bool> measuring{false};
        CodexRuntimeObserver observer(
            QString::fromStdString(home.path()), {}, {}, [&](const CodexRuntimeObserver::Snapshots& map) {
                const auto now = Clock::now();
                const auto sent = hub.sent();
                const std::lock_guard lock(mutex);
                for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
                    const SessionPhase before = shown[entry.key()];
                    shown[entry.key()] = entry->phase;
                    const auto at =
                        sent.find(entry.key().mid(CodexSessionID::sessionPrefix.size()).toStdString());
                    if (measuring && before != entry->phase && at != sent.end())
                        latencies.push_back(
                            std::chrono::duration<double, std::milli>(now - at->second).count());
                }
            });
        observer.configure(sessions(), {});
        waitUntil([&] { return hub.allLive(); }, 10);
        measuring = true;
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        observer.stop();
        const std::lock_guard lock(mutex);
        std::sort(latencies.begin(), latencies.end());
        if (!latencies.empty()) {
            state.counters["callbacks"] = static_cast<double>(latencies.size());
            state.counters["latencyP50ms"] = latencies[latencies.size() / 2];
            state.counters["latencyP99ms"] = latencies[latencies.size() * 99 / 100];
            state.counters["latencyMaxMs"] = latencies.back();
        }
        state.counters["peakRssMiB"] = static_cast<double>(peakResidentKiB()) / 1024;
    }
}

// The observer's thread while nothing happens: connected with 8 follows, or without a socket.
void rest(benchmark::State& state)
{
    const bool connected = state.range(0) == 1;
    const double seconds = static_cast<double>(state.range(1));
    for (auto _ : state) {
        test::TemporaryDirectory home;
        std::unique_ptr<test::CodexStreamingHub> hub;
        if (connected)
            hub = std::make_unique<test::CodexStreamingHub>(home.path(), threads(), 0, clientID, ownerID);
        CodexRuntimeObserver observer(QString::fromStdString(home.path()), {}, {},
                                      [](const CodexRuntimeObserver::Snapshots&) {});
        observer.configure(sessions(), {});
        if (hub)
            waitUntil([&] { return hub->allLive(); }, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const ThreadUse before = observerThreadUse();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const ThreadUse after = observerThreadUse();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["cpuPercent"] = 100 * (after.cpuNanoseconds - before.cpuNanoseconds) / 1e9 / wall;
        state.counters["wakeupsPerSecond"] = (after.switches - before.switches) / wall;
    }
}

} // namespace

BENCHMARK(stream)
    ->Name("CodexRuntime/stream100PerSecond8Follows")
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
// Arguments: connected (1) or without a socket (0), seconds measured.
BENCHMARK(rest)
    ->Name("CodexRuntime/idle")
    ->Args({1, 10})
    ->Args({0, 10})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
