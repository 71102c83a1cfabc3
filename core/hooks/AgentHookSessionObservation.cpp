#include "core/hooks/AgentHookSessionObservation.h"

namespace ferrolune {

PhaseDecision AgentHookSessionObservation::decideAt(Instant now) const
{
    PhaseDecision::Edges edges(now);
    if (uncertainty || phase == SessionPhase::unknown)
        return edges.decide(SessionPhase::unknown);
    return edges.decide(edges.from(receivedAt) && edges.before(expiresAt) ? phase : SessionPhase::unknown);
}

} // namespace ferrolune
