/*
 * Computes when text that depends on time must be redrawn, from nothing but the instants passed
 * in. Both functions cap the wait, so a missing or unusable instant still leads to a later redraw.
 */
#include "core/panel/CompactPanelRefreshDeadline.h"

#include "core/codex/resources/AgentResourceSnapshot.h"

#include <cmath>

namespace ferrolune::CompactPanelRefreshDeadline {

namespace {

// Seconds added past a turning point, so that the redraw lands beyond it and not on the boundary,
// where the old text may still hold.
constexpr double justAfter = 0.001;
constexpr double hour = 3600;

} // namespace

Instant next(std::optional<Instant> resourcesObservedAt, Instant now)
{
    Instant deadline = now + longestWait;
    // Can only bring the deadline forward; candidates that are past, equal to `now` or not finite
    // are ignored.
    const auto offer = [&](std::optional<Instant> candidate) {
        if (candidate && std::isfinite(*candidate) && *candidate > now && *candidate < deadline)
            deadline = *candidate;
    };
    if (resourcesObservedAt) {
        // The sample's own window says where it turns: at an edge it turns fresh on, or just past
        // one it stays fresh through.
        AgentResourceSnapshot sample;
        sample.observedAt = *resourcesObservedAt;
        PhaseDecision::Edges edges(now);
        const bool fresh = sample.isFresh(edges);
        // Only `until` of the decision is used; the phase passed in has no influence on the
        // result.
        if (const std::optional<Instant> edge = edges.decide(SessionPhase::unknown).until)
            offer(sample.isFresh(*edge) != fresh ? *edge : *edge + justAfter);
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
    // From an hour up, the next change is at the next whole hour remaining. With 7230 s left,
    // ceil(2.008) - 1 = 2 steps, so the change is 7200 s before the reset, 30 s from now. With
    // exactly 3600 s left there are 0 steps and the change is at `now` itself, so the wake comes 1
    // ms later.
    if (remaining >= hour) {
        const double steps = std::ceil(remaining / hour) - 1;
        change = steps >= 1 ? reset - steps * hour : reset - hour;
    }
    const Instant candidate = change + justAfter;
    return candidate < latest ? candidate : latest;
}

} // namespace ferrolune::CompactPanelRefreshDeadline
