#pragma once

#include "core/hooks/AgentHookSessionObservation.h"
#include "core/model/AgentSession.h"

namespace ferrolune {

// The session row the store lists for one live hook observation. A phase the state machine
// cannot vouch for reads unknown, so the list, its filters and the board agree with the merge.
AgentSession agentHookSessionRow(const AgentHookSessionObservation& observation);

} // namespace ferrolune
