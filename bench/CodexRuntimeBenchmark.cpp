// The Codex desktop IPC client against the fake hub: 8 followed conversations streamed 100
// patches a second (patch-to-callback latency, peak memory), and its thread at rest, connected
// with 8 follows and with no socket at all (CPU and wake-ups per second).
#include "core/codex/CodexRuntimeObserver.h"
#include "core/codex/CodexSessionID.h"
#include "testsupport/CodexFakeHub.h"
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
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace ferrolune;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using test::CodexFakeHub;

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

json runningState(int n)
{
    const double startedAtMs = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::system_clock::now().time_since_epoch())
                                                       .count()) -
                               10'000;
    return {
        {"id", threadID(n)},
        {"hostId", "local"},
        {"threadRuntimeStatus", {{"type", "active"}, {"activeFlags", json::array()}}},
        {"turns",
         json::array({{{"turnId", "turn-1"}, {"status", "inProgress"}, {"turnStartedAtMs", startedAtMs}}})}};
}

json broadcast(int n, const json& change)
{
    return CodexFakeHub::stateBroadcast(ownerID, clientID, threadID(n), change);
}

// Serves the observer: answers the handshake, every discovery and heartbeat, snapshots each
// conversation once followed, and sends `patchesPerSecond` patches round the followed ones,
// each flipping the conversation between running and waiting for approval.
class Hub
{
public:
    Hub(const std::string& home, int patchesPerSecond) : m_hub(home), m_patchesPerSecond(patchesPerSecond)
    {
        m_thread = std::thread([this] { serve(); });
    }
    ~Hub()
    {
        m_running = false;
        m_thread.join();
    }

    // When each conversation's latest patch went out.
    std::map<QString, Clock::time_point> sent() const
    {
        const std::lock_guard lock(m_mutex);
        return m_sent;
    }
    bool allLive() const { return m_live == followCount; }

private:
    void serve()
    {
        auto client = m_hub.accept(10);
        if (!client)
            return;
        std::vector<double> revisions(followCount, 0);
        const auto interval = std::chrono::nanoseconds(1'000'000'000 / std::max(m_patchesPerSecond, 1));
        auto next = Clock::now();
        int turn = 0;
        while (m_running) {
            pollfd entry{client->descriptor(), POLLIN, 0};
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            if (::poll(&entry, 1, static_cast<int>(std::clamp<long long>(wait, 0, 100))) > 0) {
                const auto message = client->receive(1);
                if (!message)
                    return;
                answer(*client, *message, revisions);
            }
            if (m_patchesPerSecond == 0 || Clock::now() < next || m_live < followCount)
                continue;
            next += interval;
            const auto n = static_cast<std::size_t>(turn++ % followCount);
            const bool waiting = (turn / followCount) % 2 == 1;
            const json flags = waiting ? json::array({"waitingOnApproval"}) : json::array();
            const json patch = {{"type", "patches"},
                                {"baseRevision", revisions[n]},
                                {"revision", revisions[n] + 1},
                                {"patches", json::array({{{"op", "replace"},
                                                          {"path", {"threadRuntimeStatus", "activeFlags"}},
                                                          {"value", flags}}})}};
            revisions[n] += 1;
            {
                const std::lock_guard lock(m_mutex);
                m_sent[CodexSessionID::sessionPrefix +
                       QString::fromStdString(threadID(static_cast<int>(n)))] = Clock::now();
            }
            client->send(broadcast(static_cast<int>(n), patch));
        }
    }

    void answer(CodexFakeHub::Client& client, const json& message, std::vector<double>& revisions)
    {
        const std::string method = message.value("method", "");
        if (method == "initialize") {
            client.send(CodexFakeHub::response(
                message, {{"resultType", "success"}, {"result", {{"clientId", clientID}}}}));
        } else if (method == "thread-owner-discovery") {
            client.send(
                CodexFakeHub::response(message, {{"resultType", "success"}, {"handledByClientId", ownerID}}));
        } else if (method == "thread-stream-following-changed" &&
                   message.at("params").at("following") == true) {
            const std::string thread = message.at("params").at("conversationId");
            for (int n = 0; n < followCount; ++n) {
                if (threadID(n) != thread)
                    continue;
                revisions[static_cast<std::size_t>(n)] = 1;
                client.send(broadcast(
                    n, {{"type", "snapshot"}, {"revision", 1}, {"conversationState", runningState(n)}}));
                ++m_live;
            }
        }
    }

    CodexFakeHub m_hub;
    const int m_patchesPerSecond;
    std::atomic<bool> m_running{true};
    std::atomic<int> m_live{0};
    mutable std::mutex m_mutex;
    std::map<QString, Clock::time_point> m_sent;
    std::thread m_thread;
};

long peakResidentKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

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
        Hub hub(home.path(), 100);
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
                    const auto at = sent.find(entry.key());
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
        std::unique_ptr<Hub> hub;
        if (connected)
            hub = std::make_unique<Hub>(home.path(), 0);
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
