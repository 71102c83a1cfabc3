#pragma once

#include "hooksupport/AgentHookEnvelope.h"

#include <optional>

namespace ferrolune {

// What one turn of a hooked session has heard: the first event of each family, and whether
// conflicting events made its order unknowable.
struct AgentHookObservationTurn
{
    std::optional<AgentHookEnvelope> running;
    std::optional<AgentHookEnvelope> waiting;
    std::optional<AgentHookEnvelope> terminal;
    bool ambiguous = false;

    // Places the event in its family's slot; the first of each family stays, a terminal event
    // hides later waiting ones.
    void apply(const AgentHookEnvelope& event);

    // The event the turn's phase is read from: terminal, else waiting, else running.
    const AgentHookEnvelope* deciding() const;

    static bool isTerminal(AgentHookEventKind kind);
    static bool isWaiting(AgentHookEventKind kind);
};

} // namespace ferrolune
