#pragma once

#include "core/codex/appserver/CodexStoreSignature.h"
#include "hooksupport/Instant.h"

#include <optional>

namespace ferrolune {

// When the store reads the Codex overview again without being asked: after Codex's state
// databases changed, or after a long idle time, never more often than the observation interval.
class CodexRefreshPolicy final
{
public:
    CodexRefreshPolicy() = delete;

    // Seconds after which a changed signature, or any signature, makes a read due.
    struct Intervals
    {
        double changed;
        double idle;
    };

    static constexpr Intervals background{300, 1800};
    static constexpr Intervals panelOpen{60, 600};

    // Every threshold counts as reached when equal; an attempt in the future is never due.
    static bool shouldRefreshInBackground(std::optional<Instant> lastAttempt, Instant now,
                                          double minimumInterval,
                                          const std::optional<CodexStoreSignature>& signature,
                                          const std::optional<CodexStoreSignature>& lastSignature,
                                          double changedInterval, double idleInterval);
};

} // namespace ferrolune
