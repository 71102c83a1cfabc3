#pragma once

#include "hooksupport/AgentHookProvider.h"

namespace ferrolune {

// An agent whose configuration file can carry Ferrolune's official hooks: exactly the agents
// whose events the relay accepts, with the same raw values, so the two are one type.
using AgentConfigProvider = AgentHookProvider;

// What a configuration plan does to the agent's file.
enum class AgentConfigOperation
{
    enable,
    remove,
};

template <> struct EnumNames<AgentConfigOperation>
{
    static constexpr std::array<std::string_view, 2> names{"enable", "remove"};
};

} // namespace ferrolune
