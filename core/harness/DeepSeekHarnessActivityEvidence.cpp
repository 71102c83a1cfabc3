#include "core/harness/DeepSeekHarnessActivityEvidence.h"

namespace ferrolune {

DeepSeekHarnessActivityEvidence::DeepSeekHarnessActivityEvidence(
    const QList<DeepSeekHarnessSessionState>& states, Instant observed)
    : observedAt(observed)
{
    for (const DeepSeekHarnessSessionState& state : states) {
        const QString id = idPrefix + state.sessionID;
        knownIDs.insert(id);
        if (state.running && state.available)
            runningIDs.insert(id);
    }
}

bool DeepSeekHarnessActivityEvidence::isFresh(Instant at) const
{
    return at >= observedAt && at < expiresAt();
}

SessionPhase DeepSeekHarnessActivityEvidence::phase(const QString& sessionID, Instant at) const
{
    return isFresh(at) && runningIDs.contains(sessionID) ? SessionPhase::running : SessionPhase::unknown;
}

} // namespace ferrolune
