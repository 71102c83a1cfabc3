/*
 * Turns each sample into a snapshot and derives CPU use from the growth of the per-process
 * counters since the sample before. The state is replaced on every call, even when no percentage
 * came out, so the next call compares with this sample. Memory and process count need no history.
 */
#include "core/codex/resources/AgentResourceReducer.h"

namespace ferrolune {

namespace {

std::optional<double> cpuPercent(const QHash<QString, AgentProcessMeasurement>& previous,
                                 std::optional<double> previousTime,
                                 const std::vector<AgentProcessMeasurement>& measurements, double time)
{
    if (!previousTime || time <= *previousTime ||
        time - *previousTime > AgentResourceReducer::largestGapSeconds)
        return std::nullopt;
    // Identities within one sample are unique, so equal sizes and inclusion make equal sets.
    if (static_cast<std::size_t>(previous.size()) != measurements.size())
        return std::nullopt;
    std::uint64_t used = 0;
    for (const AgentProcessMeasurement& measurement : measurements) {
        const auto before = previous.constFind(measurement.identity);
        // A counter that went back would wrap around in the unsigned subtraction below.
        if (before == previous.constEnd() || measurement.cpuNanoseconds < before->cpuNanoseconds)
            return std::nullopt;
        used += measurement.cpuNanoseconds - before->cpuNanoseconds;
    }
    // Two processes that used 3 s and 1 s more over a gap of 5 s give 4e9 / 1e9 / 5 * 100 = 80
    // percent.
    return static_cast<double>(used) / 1e9 / (time - *previousTime) * 100;
}

} // namespace

std::optional<AgentResourceSnapshot>
AgentResourceReducer::consume(const std::vector<AgentProcessMeasurement>& measurements, double monotonicTime,
                              Instant now)
{
    std::optional<AgentResourceSnapshot> snapshot;
    if (!measurements.empty()) {
        snapshot.emplace();
        // Has to run before the state is replaced below, or the sample would be compared with
        // itself.
        snapshot->cpuPercent = cpuPercent(previous, previousTime, measurements, monotonicTime);
        for (const AgentProcessMeasurement& measurement : measurements)
            snapshot->residentMemoryBytes += measurement.residentMemoryBytes;
        snapshot->processCount = static_cast<std::int64_t>(measurements.size());
        snapshot->observedAt = now;
    }
    // An empty sample also clears the map, so the next non-empty one fails the size check and has
    // no percentage.
    previous.clear();
    for (const AgentProcessMeasurement& measurement : measurements)
        previous.insert(measurement.identity, measurement);
    previousTime = monotonicTime;
    return snapshot;
}

} // namespace ferrolune
