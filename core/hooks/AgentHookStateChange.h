#pragma once

#include "core/hooks/AgentHookSessionObservation.h"

#include <optional>
#include <string>

namespace ferrolune {

// One session that a batch of hook events changed or removed.
struct AgentHookStateChange
{
    std::string sessionID;
    std::optional<AgentHookSessionObservation> observation; // absent when removed
    bool removed = false;

    friend bool operator==(const AgentHookStateChange&, const AgentHookStateChange&) = default;
};

} // namespace ferrolune
