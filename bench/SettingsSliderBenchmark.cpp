// The expanded-width slider swept over its 51 values through the real settings: each step is
// one saved app-settings.json on this disk (TMPDIR). Reports the median and worst step and the
// peak memory, and names every step over a frame (16 ms).

#include "app/design/LuneAppSettings.h"
#include "bench/support/PeakMemory.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using ferrolune::bench::peakResidentKiB;

void sweepExpandedWidth(benchmark::State& state)
{
    QTemporaryDir directory;
    LuneAppSettings settings(nullptr);
    settings.configure(directory.path());
    std::vector<double> steps;
    for (auto _ : state) {
        for (int value = 600; value <= 1100; value += 10) {
            const auto start = std::chrono::steady_clock::now();
            settings.setField(u"notchWidth"_s, double(value));
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            steps.push_back(took.count());
            if (took.count() > 16)
                std::fprintf(stderr, "step to %d took %.1f ms\n", value, took.count());
        }
        if (settings.value().notchWidth != 1100 || !settings.error().isEmpty())
            state.SkipWithError("a step was not saved");
    }
    std::sort(steps.begin(), steps.end());
    state.counters["median_step_ms"] = steps[steps.size() / 2];
    state.counters["worst_step_ms"] = steps.back();
    state.counters["peak_rss_KiB"] = double(peakResidentKiB());
}

} // namespace

BENCHMARK(sweepExpandedWidth)->Unit(benchmark::kMillisecond)->Iterations(5);
