#include "core/harness/DeepSeekHarnessActivityEvidence.h"

#include "core/sessions/harness/DeepSeekHarnessSessionReader.h"

namespace ferrolune {

DeepSeekHarnessActivityEvidence::DeepSeekHarnessActivityEvidence(
    const QList<DeepSeekHarnessSessionState>& states, Instant observed)
    : observedAt(observed)
{
    for (const DeepSeekHarnessSessionState& state : states) {
        // The directory reader's id of the session.
        const QString id = DeepSeekHarnessSessionReader::sessionIDPrefix + state.sessionID;
        knownIDs.insert(id);
        if (state.running && state.available)
            runningIDs.insert(id);
    }
}

namespace {

bool freshIn(PhaseDecision::Edges& edges, const DeepSeekHarnessActivityEvidence& evidence)
{
    return edges.from(evidence.observedAt) && edges.before(evidence.expiresAt());
}

} // namespace

bool DeepSeekHarnessActivityEvidence::isFresh(Instant at) const
{
    PhaseDecision::Edges edges(at);
    return freshIn(edges, *this);
}

PhaseDecision DeepSeekHarnessActivityEvidence::decideAt(const QString& sessionID, Instant now) const
{
    PhaseDecision::Edges edges(now);
    // An id not running stays unknown whatever the time.
    return edges.decide(runningIDs.contains(sessionID) && freshIn(edges, *this) ? SessionPhase::running
                                                                                : SessionPhase::unknown);
}

} // namespace ferrolune
