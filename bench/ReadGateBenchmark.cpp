// The directory read gate: what an unchanged periodic begin costs, what watching a large
// tree costs to set up, and what it costs while nothing happens.
#include "core/sessions/gate/DirectoryReadGate.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using ferrolune::DirectoryReadGate;

// A temporary tree of `fanout`^3 + `fanout`^2 + `fanout` + 1 directories.
class Tree
{
public:
    explicit Tree(int fanout)
    {
        char pattern[] = "/tmp/ferrolune-gate-bench-XXXXXX";
        m_path = ::mkdtemp(pattern);
        for (int a = 0; a < fanout; ++a)
            for (int b = 0; b < fanout; ++b)
                for (int c = 0; c < fanout; ++c)
                    std::filesystem::create_directories(m_path + "/" + std::to_string(a) + "/" +
                                                        std::to_string(b) + "/" + std::to_string(c));
    }
    ~Tree() { std::filesystem::remove_all(m_path); }
    QString path() const { return QString::fromStdString(m_path); }

private:
    std::string m_path;
};

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& value) {
        return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// 21 * 21 * 21 + 21 * 21 + 21 + 1 = 9,724 directories, about ten thousand.
constexpr int largeFanout = 21;

void BM_UnchangedBegin(benchmark::State& state)
{
    const Tree tree(static_cast<int>(state.range(0)));
    DirectoryReadGate gate({tree.path()}, 600);
    gate.complete(*gate.begin(false, 1));
    double now = 2;
    for (auto _ : state) {
        auto ticket = gate.begin(false, now);
        benchmark::DoNotOptimize(ticket);
        if (ticket)
            state.SkipWithError("an unchanged tree asked for a read");
        now += 1e-6;
    }
}
BENCHMARK(BM_UnchangedBegin)->Arg(2)->Arg(largeFanout)->Unit(benchmark::kMicrosecond);

// Watching about ten thousand directories: the first begin walks and watches them all.
void BM_WatchLargeTree(benchmark::State& state)
{
    const Tree tree(largeFanout);
    for (auto _ : state) {
        DirectoryReadGate gate({tree.path()}, 600);
        benchmark::DoNotOptimize(gate.begin(false, 1));
    }
}
BENCHMARK(BM_WatchLargeTree)->Unit(benchmark::kMillisecond)->Iterations(5);

// Process CPU time over three idle seconds while a gate watches about ten thousand directories.
void BM_IdleWatchingLargeTree(benchmark::State& state)
{
    const Tree tree(largeFanout);
    DirectoryReadGate gate({tree.path()}, 600);
    gate.complete(*gate.begin(false, 1));
    double idleCpu = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        idleCpu = cpuSeconds() - before;
    }
    if (gate.begin(false, 2))
        state.SkipWithError("the idle tree asked for a read");
    state.counters["idle_cpu_ms"] = idleCpu * 1000;
}
BENCHMARK(BM_IdleWatchingLargeTree)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
