/*
 * Keeps the books of one hub connection and answers questions about them. The health, the merged
 * snapshots and the delivery decision are worked out from the stored sets and hashes on each call
 * and change nothing, while the small mutators adjust backoffs, pending requests and retry times.
 * A caller builds a map with snapshots() and passes it to shouldDeliver(), which compares it with
 * lastDelivered and lastDeliveredAt; neither is written here.
 */
#include "core/codex/ipc/CodexRuntimeFollowState.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

bool CodexRuntimeFollow::isLive() const
{
    return projection.revision().has_value();
}

void CodexRuntimeFollowState::spoilHealthyTime(const QString& id)
{
    // Looked up with find, so a session without a backoff does not gain one. The failure count
    // stays; only the healthy stretch starts over.
    const auto backoff = backoffs.find(id);
    if (backoff != backoffs.end())
        backoff->healthySince.reset();
}

void CodexRuntimeFollowState::markHealthy(const QString& id, double now)
{
    backoffs[id].markHealthy(now);
}

void CodexRuntimeFollowState::forgetRequests(const QString& id)
{
    pending.removeIf([&](const auto& entry) { return entry.value().id == id; });
}

bool CodexRuntimeFollowState::hasPendingRequest(const QString& id) const
{
    return std::any_of(pending.cbegin(), pending.cend(),
                       [&](const CodexRuntimePendingRequest& request) { return request.id == id; });
}

void CodexRuntimeFollowState::retry(const QString& id, double now)
{
    // The first failure gives count 1 and 2^1 = 2 s. From the fifth on the count stays at 5, and
    // 2^5 = 32 is cut to 30 s.
    const int count = std::min(attempts.value(id) + 1, maximumAttempts);
    attempts.insert(id, count);
    retryAt.insert(id, now + std::min(std::ldexp(1.0, count), longestRetrySeconds));
}

CodexRuntimeHealth CodexRuntimeFollowState::health() const
{
    if (!unsupported.isEmpty())
        return CodexRuntimeHealth::unsupported;
    if (!retrying.isEmpty())
        return CodexRuntimeHealth::retrying;
    if (clientID == initializingClient)
        return CodexRuntimeHealth::connecting;
    if (std::any_of(follows.cbegin(), follows.cend(),
                    [](const CodexRuntimeFollow& follow) { return !follow.isLive(); }))
        return CodexRuntimeHealth::connecting;
    const bool liveData = !terminal.isEmpty() || !follows.isEmpty();
    // Past this rule, sessions were requested but none is followed or terminal: a recorded attempt
    // means a follow has already failed, no attempt that the first outcome is still due.
    if (lastRequested.isEmpty() || liveData)
        return CodexRuntimeHealth::connected;
    if (!attempts.isEmpty())
        return CodexRuntimeHealth::unavailable;
    return CodexRuntimeHealth::connecting;
}

CodexRuntimeFollowState::Snapshots CodexRuntimeFollowState::snapshots(Instant now) const
{
    Snapshots map;
    for (auto entry = terminalSnapshots.cbegin(); entry != terminalSnapshots.cend(); ++entry) {
        if (entry->phaseAt(now) != SessionPhase::unknown)
            map.insert(entry.key(), entry.value());
    }
    // Runs second so that a followed conversation replaces its terminal entry. One without a
    // current snapshot removes that entry, or the old turn would show as its present state.
    for (auto follow = follows.cbegin(); follow != follows.cend(); ++follow) {
        if (const auto snapshot = follow->projection.snapshot(now))
            map.insert(follow.key(), *snapshot);
        else
            map.remove(follow.key());
    }
    return map;
}

bool CodexRuntimeFollowState::shouldDeliver(const Snapshots& map, Instant now, double uptime) const
{
    // With equal sizes, finding each key of `map` in the last delivery proves both hold the same
    // sessions, so the loop below need not look for removed ones.
    if (!lastDelivered || lastDelivered->size() != map.size())
        return true;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        const auto delivered = lastDelivered->constFind(entry.key());
        if (delivered == lastDelivered->cend() || !entry->hasSamePresentation(*delivered, now))
            return true;
    }
    return uptime - lastDeliveredAt >= redeliverSeconds;
}

} // namespace ferrolune
