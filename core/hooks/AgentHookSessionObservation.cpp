/*
 * Answers whether an observation holds at an instant, and with which phase, through one shared
 * window test on receivedAt and expiresAt.
 */
#include "core/hooks/AgentHookSessionObservation.h"

namespace ferrolune {

namespace {

bool freshIn(PhaseDecision::Edges& edges, const AgentHookSessionObservation& observation)
{
    return edges.from(observation.receivedAt) && edges.before(observation.expiresAt);
}

} // namespace

bool AgentHookSessionObservation::isFresh(Instant now) const
{
    PhaseDecision::Edges edges(now);
    return freshIn(edges, *this);
}

PhaseDecision AgentHookSessionObservation::decideAt(Instant now) const
{
    PhaseDecision::Edges edges(now);
    // Settled before the window is asked about, so neither receivedAt nor expiresAt enters this
    // decision.
    if (uncertainty || phase == SessionPhase::unknown)
        return edges.decide(SessionPhase::unknown);
    return edges.decide(freshIn(edges, *this) ? phase : SessionPhase::unknown);
}

} // namespace ferrolune
