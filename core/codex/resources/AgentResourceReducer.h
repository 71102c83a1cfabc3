#pragma once

#include "core/codex/resources/AgentProcessMeasurement.h"
#include "core/codex/resources/AgentResourceSnapshot.h"

#include <QHash>
#include <optional>
#include <vector>

namespace ferrolune {

// Turns consecutive samples of the same processes into a CPU percentage.
struct AgentResourceReducer
{
    // Samples further apart than this give no percentage.
    static constexpr double largestGapSeconds = 12;

    // The last sample, by identity, and its monotonic time in seconds.
    QHash<QString, AgentProcessMeasurement> previous;
    std::optional<double> previousTime;

    // The snapshot of one sample taken at `monotonicTime` (seconds) and `now`; nothing without
    // measurements. The percentage needs the same processes as the last sample, at most 12 s
    // before, with no counter gone back.
    std::optional<AgentResourceSnapshot> consume(const std::vector<AgentProcessMeasurement>& measurements,
                                                 double monotonicTime, Instant now);
};

} // namespace ferrolune
