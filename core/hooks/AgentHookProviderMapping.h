#pragma once

#include "core/model/AgentProvider.h"
#include "hooksupport/AgentHookProvider.h"

#include <optional>

// Between the agents that relay hook events and the application-wide agent identity.
namespace ferrolune {

AgentProvider agentProvider(AgentHookProvider provider);

// The hook provider whose agent has exactly this id, if any.
std::optional<AgentHookProvider> agentHookProvider(const AgentProvider& agent);

} // namespace ferrolune
