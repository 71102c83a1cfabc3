// One poll of a quick command's run while `yes` floods its output pipe, with the redraw that
// reads the output after it: the service does both ten times a second.
#include "core/tools/LuneCommandProcess.h"

#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>

namespace {

using namespace ferrolune;
using namespace Qt::StringLiterals;

void pollOfFlood(benchmark::State& state)
{
    LuneCommandProcess process(u"yes"_s, QDir::tempPath(),
                               QStringList{u"PATH=/usr/bin:/bin"_s, u"HOME=/nonexistent"_s}, u"/bin/bash"_s);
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

// What every redraw paid when the kept 64 KiB were decoded again on each read.
void decodeOfKeptOutput(benchmark::State& state)
{
    const QByteArray bytes(LuneCommandProcess::outputLimit, 'y');
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromUtf8(bytes).size());
}
BENCHMARK(decodeOfKeptOutput)->Unit(benchmark::kMicrosecond);

} // namespace
