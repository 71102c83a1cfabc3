#pragma once

#include "core/hooks/AgentHookObservationUncertainty.h"
#include "core/model/PhaseDecision.h"
#include "core/model/SessionPhase.h"
#include "hooksupport/AgentHookEventKind.h"
#include "hooksupport/AgentHookProvider.h"
#include "hooksupport/Instant.h"

#include <optional>
#include <string>

namespace ferrolune {

// The live state of one hooked agent session, with its doubt and the moment it stops holding.
struct AgentHookSessionObservation
{
    std::string id; // the session key
    AgentHookProvider provider = AgentHookProvider::claude;
    std::string sourceSessionID;
    std::optional<std::string> conversationID;
    std::optional<std::string> sourceTurnID;
    SessionPhase phase = SessionPhase::unknown;
    AgentHookEventKind lastEventKind = AgentHookEventKind::sessionStarted;
    Instant receivedAt = 0;
    Instant expiresAt = 0;
    std::optional<AgentHookObservationUncertainty> uncertainty;
    bool supportsReliableNotification = false;
    // Present only when the waiting or end of this turn can be vouched for.
    std::optional<std::string> occurrenceID;

    // From receivedAt until expiresAt, whatever the phase or doubt.
    bool isFresh(Instant now) const;
    // The phase at `now`: the observed one while fresh, unknown at every instant while in doubt or
    // unknown; held until the window opens or closes.
    PhaseDecision decideAt(Instant now) const;

    // Field by field: the state machine reports a change exactly when this differs.
    friend bool operator==(const AgentHookSessionObservation&, const AgentHookSessionObservation&) = default;
};

} // namespace ferrolune
