// One poll of a quick command's run while `yes` floods its output pipe, with the redraw that
// reads the output after it: the service does both ten times a second. And the longest poll of
// a run that leaves background jobs behind, which must stay within 5 ms.
#include "core/tools/LuneCommandProcess.h"

#include <QDir>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

using namespace ferrolune;
using namespace Qt::StringLiterals;

const QStringList environment{u"PATH=/usr/bin:/bin"_s, u"HOME=/nonexistent"_s};

void pollOfFlood(benchmark::State& state)
{
    LuneCommandProcess process(u"yes"_s, QDir::tempPath(), environment, u"/bin/bash"_s);
    for (auto _ : state) {
        process.poll();
        benchmark::DoNotOptimize(process.output().size());
    }
    state.counters["truncated"] = process.outputTruncated() ? 1 : 0;
    process.stopImmediately();
    while (process.running())
        process.poll();
}
BENCHMARK(pollOfFlood)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The service's polls of a run whose shell starts 200 background jobs and exits: the poll that
// sees the end must wait neither for the group to be killed (signalling 200 members lets them
// take the processor first), nor for the reaping, nor for a search of /proc for what still
// holds the output. Reported time: the longest poll of each run.
constexpr double pollBoundSeconds = 0.005;

double threadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void longestPollWith200Jobs(benchmark::State& state)
{
    double longest = 0;
    // The calling thread's own time in that poll: on a crowded machine the rest is waiting for
    // a processor, which the 200 ending jobs take first.
    double ownOfLongest = 0;
    for (auto _ : state) {
        LuneCommandProcess process(u"for i in $(seq 200); do sleep 100 & done; echo started"_s,
                                   QDir::tempPath(), environment, u"/bin/bash"_s);
        double longestOfRun = 0;
        while (process.running()) {
            const double ownBefore = threadSeconds();
            const auto begin = std::chrono::steady_clock::now();
            process.poll();
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            if (took > longestOfRun) {
                longestOfRun = took;
                if (took > longest)
                    ownOfLongest = threadSeconds() - ownBefore;
            }
            ::usleep(10'000);
        }
        state.SetIterationTime(longestOfRun);
        longest = std::max(longest, longestOfRun);
    }
    state.counters["longest_ms"] = longest * 1000;
    state.counters["own_cpu_of_longest_ms"] = ownOfLongest * 1000;
    state.counters["within_5_ms"] = longest <= pollBoundSeconds ? 1 : 0;
    // The machine's one-minute load when the runs ended: a crowded machine delays any poll.
    double load = 0;
    state.counters["load_average"] = ::getloadavg(&load, 1) == 1 ? load : -1;
}
BENCHMARK(longestPollWith200Jobs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// What every redraw paid when the kept 64 KiB were decoded again on each read.
void decodeOfKeptOutput(benchmark::State& state)
{
    const QByteArray bytes(LuneCommandProcess::outputLimit, 'y');
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromUtf8(bytes).size());
}
BENCHMARK(decodeOfKeptOutput)->Unit(benchmark::kMicrosecond);

} // namespace
