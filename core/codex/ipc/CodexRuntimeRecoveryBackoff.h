#pragma once

#include <optional>

namespace ferrolune {

// Spaces out the attempts to recover one conversation whose desktop state stream failed, and
// forgets old failures once the stream has been healthy for a minute. Times are uptime seconds.
struct CodexRuntimeRecoveryBackoff
{
    static constexpr int maximumFailures = 6;
    static constexpr double healthyResetSeconds = 60;
    static constexpr double longestDelaySeconds = 30;

    int failureCount = 0;
    std::optional<double> healthySince;

    // Counts one failure; the seconds to wait before the next attempt: 0, 2, 4, 8, 16, 30, 30, …
    double recordFailure(double now);
    // The stream works at `now`; a minute of it clears the failures.
    void markHealthy(double now);
};

} // namespace ferrolune
