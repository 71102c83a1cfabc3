// The Codex token history over a generated Codex home (FERROLUNE_CORPUS_MIB of rollout logs in
// the window and as much older, default 1024): cold passes back to back, a warm start over the
// cache, an unchanged pass, a paced catch-up, and the aggregation of 250,000 events. Peak RSS is reported
// with each, measured from the start of its own timed part. Not run in CI.
#include "bench/support/PeakMemory.h"
#include "core/usage/CodexUsageHistoryReader.h"
#include "core/usage/TokenAggregation.h"
#include "testsupport/CodexCorpus.h"
#include "testsupport/TemporaryDirectory.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ferrolune;

const Instant now = instantFromUnix(1'773'144'000); // 2026-03-10T12:00:00Z
const Calendar utc(QTimeZone::utc());

std::int64_t corpusBytes()
{
    const char* mebibytes = std::getenv("FERROLUNE_CORPUS_MIB");
    return (mebibytes ? std::atoll(mebibytes) : 1024) * 1'048'576;
}

struct Corpus
{
    test::TemporaryDirectory root;
    test::CodexCorpus corpus;
    std::string home = root.file("codex");
    std::string cache = root.file("data/codex-token-history.json");

    Corpus()
    {
        corpus = test::CodexCorpus::generate(home, now, corpusBytes(), corpusBytes(), 500'000'000, 7);
    }
};

Corpus& corpus()
{
    static Corpus instance;
    return instance;
}

// Starts a new peak, so that each benchmark reports its own rather than the corpus generator's
// or an earlier benchmark's.
void resetPeakMemory()
{
    ::malloc_trim(0); // what earlier parts freed must not count
    std::ofstream("/proc/self/clear_refs") << "5";
}

void reportMemory(benchmark::State& state)
{
    state.counters["peak_rss_mib"] = static_cast<double>(ferrolune::bench::peakResidentKiB()) / 1024.0;
}

struct Settled
{
    std::int64_t bytes = 0;
    int passes = 0;
    int aggregations = 0;
};

TokenUsageHistory settle(CodexUsageHistoryReader& reader, CodexUsageHistoryReader::Budget budget,
                         Settled& settled)
{
    TokenUsageHistory history;
    do {
        history = reader.scan(now, utc, budget, false);
        settled.bytes += reader.bytesReadLastPass();
        ++settled.passes;
        settled.aggregations += reader.aggregationRunsLastPass();
    } while (history.isScanning);
    return history;
}

// The week's totals as a label, exact, and the days that came out as the corpus generated
// them: a faster or smaller reading must leave both as they were.
void reportDays(benchmark::State& state, const TokenUsageHistory& history, const test::CodexCorpus& corpus)
{
    int asExpected = 0;
    std::string label = "week";
    for (qsizetype day = 0; day < history.days.size() && day < 7; ++day) {
        const DailyTokenUsage& got = history.days[day];
        const test::CodexCorpus::Day& expected = corpus.expected[static_cast<std::size_t>(day)];
        asExpected += got.inputTokens == expected.input && got.outputTokens == expected.output &&
                              got.cachedInputTokens == expected.cached
                          ? 1
                          : 0;
        label += ' ' + std::to_string(got.inputTokens) + '/' + std::to_string(got.outputTokens) + '/' +
                 std::to_string(got.cachedInputTokens);
    }
    state.counters["days_as_expected"] = asExpected;
    state.SetLabel(label);
}

// Every in-window byte read from a cold start, passes back to back with 8 MiB chunks.
void coldPasses(benchmark::State& state)
{
    Corpus& home = corpus();
    Settled settled;
    resetPeakMemory();
    TokenUsageHistory history;
    for (auto _ : state) {
        CodexUsageHistoryReader reader(QString::fromStdString(home.home), QString());
        history =
            settle(reader, CodexUsageHistoryReader::Budget::make(INT64_MAX, 1e9, 8 * 1'048'576), settled);
    }
    state.SetBytesProcessed(home.corpus.inWindowBytes * static_cast<std::int64_t>(state.iterations()));
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["read_per_run_bytes"] = static_cast<double>(settled.bytes) / iterations;
    state.counters["passes"] = settled.passes / iterations;
    state.counters["aggregations"] = settled.aggregations / iterations;
    state.counters["events"] = home.corpus.tokenEvents;
    reportMemory(state);
    reportDays(state, history, home.corpus);
}
BENCHMARK(coldPasses)->Unit(benchmark::kMillisecond)->Iterations(3);

// A new reader over a written cache: its first pass.
void warmStart(benchmark::State& state)
{
    Corpus& home = corpus();
    // The cache is written by a child, so that the heap it leaves behind is not counted here.
    std::filesystem::remove(home.cache);
    if (const pid_t child = ::fork(); child == 0) {
        CodexUsageHistoryReader reader(QString::fromStdString(home.home), QString::fromStdString(home.cache));
        Settled settled;
        settle(reader, CodexUsageHistoryReader::Budget::make(INT64_MAX, 1e9, 8 * 1'048'576), settled);
        ::_exit(0);
    } else {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    std::int64_t read = 0;
    resetPeakMemory();
    for (auto _ : state) {
        CodexUsageHistoryReader reader(QString::fromStdString(home.home), QString::fromStdString(home.cache));
        reader.scan(now, utc, CodexUsageHistoryReader::Budget::make(16'777'216, 0.5, 1'048'576), true);
        read += reader.bytesReadLastPass();
    }
    state.counters["rollout_bytes_read"] =
        static_cast<double>(read) / static_cast<double>(state.iterations());
    reportMemory(state);
}
BENCHMARK(warmStart)->Unit(benchmark::kMillisecond)->Iterations(3);

// A pass over a home that did not change since the last one.
void unchangedPass(benchmark::State& state)
{
    Corpus& home = corpus();
    CodexUsageHistoryReader reader(QString::fromStdString(home.home), QString());
    Settled settled;
    settle(reader, CodexUsageHistoryReader::Budget::make(INT64_MAX, 1e9, 8 * 1'048'576), settled);
    reader.scan(now, utc, CodexUsageHistoryReader::Budget::make(16'777'216, 0.5, 1'048'576), false);
    std::int64_t read = 0;
    int aggregations = 0;
    resetPeakMemory();
    for (auto _ : state) {
        reader.scan(now, utc, CodexUsageHistoryReader::Budget::make(16'777'216, 0.5, 1'048'576), false);
        read += reader.bytesReadLastPass();
        aggregations += reader.aggregationRunsLastPass();
    }
    state.counters["bytes_read"] = static_cast<double>(read);
    state.counters["aggregations"] = aggregations;
    reportMemory(state);
}
BENCHMARK(unchangedPass)->Unit(benchmark::kMillisecond);

// Bytes this process caused to be written to storage so far.
std::int64_t writeBytes()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    std::int64_t value = 0;
    while (io >> name >> value) {
        if (name == "write_bytes:")
            return value;
    }
    return 0;
}

// A first catch-up with a cache, paced as the application paces it: its budget, a pass a
// second on an injected clock, until the days are final. Reports the passes, the wall time to the
// final days (the pauses plus the time of the passes), what was written to the data directory
// against the final cache's size, and the peak RSS, which is taken at the event cap.
void pacedCatchUp(benchmark::State& state)
{
    Corpus& home = corpus();
    int passes = 0;
    double busy = 0;
    std::int64_t written = 0;
    std::int64_t cacheBytes = 0;
    resetPeakMemory();
    for (auto _ : state) {
        std::filesystem::remove(home.cache);
        double clock = 0;
        CodexUsageHistoryReader reader(QString::fromStdString(home.home), QString::fromStdString(home.cache),
                                       [&clock] { return clock; });
        const std::int64_t writtenBefore = writeBytes();
        const double began = monotonicSeconds();
        TokenUsageHistory history;
        passes = 0;
        do {
            history =
                reader.scan(now + passes, utc,
                            CodexUsageHistoryReader::Budget::make(16'777'216, 0.5, 1'048'576), passes == 0);
            ++passes;
            clock += 1;
        } while (history.isScanning);
        busy = monotonicSeconds() - began;
        written = writeBytes() - writtenBefore;
        cacheBytes = static_cast<std::int64_t>(std::filesystem::file_size(home.cache));
    }
    state.counters["passes"] = passes;
    state.counters["wall_to_final_s"] = passes - 1 + busy;
    state.counters["written_mib"] = static_cast<double>(written) / 1'048'576.0;
    state.counters["cache_mib"] = static_cast<double>(cacheBytes) / 1'048'576.0;
    state.counters["written_per_cache"] = static_cast<double>(written) / static_cast<double>(cacheBytes);
    reportMemory(state);
}
BENCHMARK(pacedCatchUp)->Unit(benchmark::kMillisecond)->Iterations(1);

// The days of 250,000 events over 500 files, a third of them usage records.
void aggregation(benchmark::State& state)
{
    TokenFileStates files;
    const Instant start = now - 43200 - 6 * 86400;
    for (int file = 0; file < 500; ++file) {
        TokenFileState fileState;
        fileState.thread = tokenHistoryDigest(std::to_string(file));
        fileState.identityVerified = true;
        TokenCounts total;
        for (int index = 0; index < 500; ++index) {
            const Instant at = start + 600 * index + file;
            const TokenCounts last{1000 + index, 100, 500};
            total =
                TokenCounts{total.input + last.input, total.output + last.output, total.cached + last.cached};
            fileState.events.push_back(TokenEvent{index * 2 + 1, at, std::nullopt, total, total, last});
            if (index % 2 == 0)
                fileState.events.push_back(TokenEvent{index * 2 + 2, at + 2,
                                                      tokenHistoryDigest(std::to_string(file * 1000 + index)),
                                                      last, total, std::nullopt});
        }
        files.emplace(tokenHistoryDigest("/f" + std::to_string(file)), std::move(fileState));
    }
    resetPeakMemory();
    for (auto _ : state)
        benchmark::DoNotOptimize(TokenAggregation::aggregate(files, start, start + 7 * 86400, now, utc));
    reportMemory(state);
}
BENCHMARK(aggregation)->Unit(benchmark::kMillisecond);

} // namespace
