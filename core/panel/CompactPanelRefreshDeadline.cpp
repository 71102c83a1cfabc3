#include "core/panel/CompactPanelRefreshDeadline.h"

#include <cmath>

namespace ferrolune::CompactPanelRefreshDeadline {

namespace {

// How long a resource sample counts after, and before, the instant it was read.
constexpr double resourceFreshAfter = 12;
constexpr double resourceFreshBefore = 1;
constexpr double justAfter = 0.001;
constexpr double hour = 3600;

} // namespace

Instant next(std::optional<Instant> resourcesObservedAt, Instant now)
{
    Instant deadline = now + longestWait;
    const auto offer = [&](std::optional<Instant> candidate) {
        if (candidate && std::isfinite(*candidate) && *candidate > now && *candidate < deadline)
            deadline = *candidate;
    };
    if (resourcesObservedAt) {
        offer(*resourcesObservedAt + resourceFreshAfter + justAfter);
        offer(*resourcesObservedAt - resourceFreshBefore);
    }
    return deadline;
}

Instant quotaReset(Instant reset, Instant now)
{
    const double remaining = reset - now;
    const Instant latest = now + longestQuotaWait;
    if (!std::isfinite(remaining) || remaining <= 0)
        return latest;
    Instant change = reset;
    if (remaining >= hour) {
        const double steps = std::ceil(remaining / hour) - 1;
        change = steps >= 1 ? reset - steps * hour : reset - hour;
    }
    const Instant candidate = change + justAfter;
    return candidate < latest ? candidate : latest;
}

} // namespace ferrolune::CompactPanelRefreshDeadline
