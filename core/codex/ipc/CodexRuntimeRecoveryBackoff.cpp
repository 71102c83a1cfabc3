/*
 * Turns a stream's failures in a row into a delay, and forgets them once it has stayed healthy for
 * healthyResetSeconds.
 */
#include "core/codex/ipc/CodexRuntimeRecoveryBackoff.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

double CodexRuntimeRecoveryBackoff::recordFailure(double now)
{
    if (healthySince && now - *healthySince >= healthyResetSeconds)
        failureCount = 0;
    healthySince.reset();
    failureCount = std::min(failureCount + 1, maximumFailures);
    if (failureCount == 1)
        return 0;
    // The second failure gives 2^1 = 2 s and the third 4 s, within the limits.
    return std::min(std::ldexp(1.0, failureCount - 1), longestDelaySeconds);
}

void CodexRuntimeRecoveryBackoff::markHealthy(double now)
{
    if (!healthySince)
        healthySince = now;
    if (now - *healthySince >= healthyResetSeconds)
        failureCount = 0;
}

} // namespace ferrolune
