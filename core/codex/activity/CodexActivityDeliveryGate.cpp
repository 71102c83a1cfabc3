/*
 * Compares a new map of snapshots with the last one delivered and passes it on only if something
 * presented has changed.
 */
#include "core/codex/activity/CodexActivityDeliveryGate.h"

#include <tuple>

namespace ferrolune {

namespace {

// Every field but observedAt.
auto presentedFields(const CodexActivitySnapshot& snapshot)
{
    // A field added to the snapshot must be added here too, or a change in it alone is not
    // delivered.
    return std::tie(snapshot.phase, snapshot.lastActivityAt, snapshot.evidenceLabel, snapshot.turnID,
                    snapshot.runtimeObservedAt, snapshot.runStartedAt, snapshot.runEndedAt,
                    snapshot.expiresAt, snapshot.model, snapshot.modelReportedAt);
}

} // namespace

bool CodexActivityDeliveryGate::shouldDeliver(const QHash<QString, CodexActivitySnapshot>& map)
{
    // With equal sizes, finding each new key in the old map proves the key sets equal. The first
    // map is delivered even if empty.
    if (lastDelivered && lastDelivered->size() == map.size()) {
        bool same = true;
        for (auto entry = map.cbegin(); same && entry != map.cend(); ++entry) {
            const auto last = lastDelivered->constFind(entry.key());
            if (last == lastDelivered->cend()) {
                same = false;
                break;
            }
            same = presentedFields(*last) == presentedFields(*entry);
        }
        if (same)
            return false;
    }
    lastDelivered = map;
    return true;
}

} // namespace ferrolune
