/*
 * Decides whether a background read is due, from the time since the last attempt and two store
 * signatures. The order of the checks matters: the minimum interval overrules the rest, and the
 * idle interval needs no signature.
 */
#include "core/codex/appserver/CodexRefreshPolicy.h"

namespace ferrolune {

bool CodexRefreshPolicy::shouldRefreshInBackground(std::optional<Instant> lastAttempt, Instant now,
                                                   double minimumInterval,
                                                   const std::optional<CodexStoreSignature>& signature,
                                                   const std::optional<CodexStoreSignature>& lastSignature,
                                                   double changedInterval, double idleInterval)
{
    if (!lastAttempt)
        return true;
    const double elapsed = now - *lastAttempt;
    if (elapsed < minimumInterval)
        return false;
    if (elapsed >= idleInterval)
        return true;
    // A missing signature on either side proves no change; only the idle interval reads then.
    if (!signature || !lastSignature)
        return false;
    // With a changed interval of 300, a new signature waits at 299 seconds and reads at 300.
    return *signature != *lastSignature && elapsed >= changedInterval;
}

} // namespace ferrolune
