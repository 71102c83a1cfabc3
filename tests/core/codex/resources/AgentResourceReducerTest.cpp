/*
 * Feeds a reducer a scripted series of process measurements and checks the figures and the stored
 * state after each step, then checks the time window in which a snapshot counts as fresh. One
 * reducer lives through the whole series, because a CPU percentage needs the sample before it. The
 * order and the times of the ticks are therefore part of the test: changing one tick can change
 * what the next one expects.
 */
#include "core/codex/resources/AgentResourceReducer.h"

#include "tests/core/json/QStringPrinter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace agentResourceReducerTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

constexpr std::uint64_t second = 1'000'000'000;

// One call of the reducer with what it must give back.
struct Tick
{
    std::vector<AgentProcessMeasurement> measurements;
    double time;
    // Nothing here means that the snapshot is still reported, but without a percentage.
    std::optional<double> cpuPercent;
    bool reported = true;
};

TEST(AgentResourceReducer, ComputesCpuOnlyOverTheSameProcesses)
{
    const auto process = [](const char* identity, std::uint64_t cpu) {
        return AgentProcessMeasurement{QString::fromLatin1(identity), cpu, 1000};
    };
    // The percentage is the CPU time gained by the whole set over the time elapsed, so it can pass
    // 100 when several cores are busy. In the fourth tick, 1 s + 0 s + 0.5 s over 5 s gives 30. A
    // gap of 12 s still counts, one of 12.5 s does not. A counter that falls, or a second sample
    // at the same time, gives no percentage either. The empty tick breaks the series, so the tick
    // after it starts afresh.
    const std::vector<Tick> ticks{
        {{process("1:5:0", 3 * second), process("2:5:0", second)}, 100, std::nullopt},
        // 1 s each over 5 s.
        {{process("1:5:0", 4 * second), process("2:5:0", 2 * second)}, 105, 40},
        {{process("1:5:0", 4 * second), process("2:5:0", 2 * second), process("3:9:0", 0)},
         110,
         std::nullopt},
        {{process("1:5:0", 5 * second), process("2:5:0", 2 * second), process("3:9:0", second / 2)}, 115, 30},
        // The same pid started again is another process.
        {{process("1:5:0", 5 * second), process("2:5:0", 2 * second), process("3:20:0", second)},
         120,
         std::nullopt},
        {{process("1:5:0", 6 * second), process("2:5:0", 2 * second), process("3:20:0", second)},
         132,
         100.0 / 12},
        {{process("1:5:0", 7 * second), process("2:5:0", 2 * second), process("3:20:0", second)},
         144.5,
         std::nullopt},
        {{process("1:5:0", 7 * second), process("2:5:0", second), process("3:20:0", second)},
         145,
         std::nullopt},
        {{process("1:5:0", 7 * second), process("2:5:0", second), process("3:20:0", second)},
         145,
         std::nullopt},
        {{}, 150, std::nullopt, false},
        {{process("1:5:0", 8 * second)}, 151, std::nullopt},
        {{process("1:5:0", 9 * second)}, 152, 100},
    };
    AgentResourceReducer reducer;
    for (std::size_t index = 0; index < ticks.size(); ++index) {
        SCOPED_TRACE(index);
        const Tick& tick = ticks[index];
        // The third argument is offset by 1000 so that a mix-up of the two clocks shows in
        // observedAt.
        const auto snapshot = reducer.consume(tick.measurements, tick.time, 1000 + tick.time);
        // The state moves on even when nothing is reported; otherwise the tick after the empty one
        // would be compared with old processes.
        EXPECT_EQ(reducer.previousTime, tick.time);
        EXPECT_EQ(static_cast<std::size_t>(reducer.previous.size()), tick.measurements.size());
        ASSERT_EQ(snapshot.has_value(), tick.reported);
        if (!snapshot)
            continue;
        // A missing percentage reads as -1 and fails the comparison instead of throwing.
        if (tick.cpuPercent)
            EXPECT_NEAR(snapshot->cpuPercent.value_or(-1), *tick.cpuPercent, 1e-9);
        else
            EXPECT_EQ(snapshot->cpuPercent, std::nullopt);
        EXPECT_EQ(snapshot->processCount, static_cast<std::int64_t>(tick.measurements.size()));
        EXPECT_EQ(snapshot->residentMemoryBytes, 1000 * tick.measurements.size());
        EXPECT_EQ(snapshot->observedAt, 1000 + tick.time);
        EXPECT_EQ(snapshot->provider, AgentProvider::codex);
    }
}

TEST(AgentResourceSnapshot, IsFreshFromOneSecondBeforeToTwelveAfter)
{
    AgentResourceSnapshot snapshot;
    // Both ends belong to the window: 99 and 112 are fresh, 98.9 and 112.1 are not.
    snapshot.observedAt = 100;
    EXPECT_EQ(snapshot.expiresAt(), 112);
    for (const double at : {99.0, 100.0, 112.0})
        EXPECT_TRUE(snapshot.isFresh(at)) << at;
    for (const double at : {98.9, 112.1})
        EXPECT_FALSE(snapshot.isFresh(at)) << at;
    EXPECT_EQ(AgentResourceSnapshot::scopeLabel(), u"Codex 执行进程整体"_s);
    EXPECT_EQ(snapshot.networkBytesPerSecond(), std::nullopt);
}

} // namespace

} // namespace agentResourceReducerTest
