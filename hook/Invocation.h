#pragma once

#include "hooksupport/AgentHookProvider.h"

#include <optional>
#include <span>
#include <string>

namespace ferrolune {

// The parsed command line of ferrolune-hook: the contract with the hook entries the
// application writes into the agents' configuration files.
struct Invocation
{
    std::string root;
    AgentHookProvider provider = AgentHookProvider::claude;
    std::string event;
    // Kept exactly as given: it must equal the stored generation as text.
    std::string generation;
    bool worker = false;

    // `arguments` without the program name; nothing when any rule is broken.
    static std::optional<Invocation> parse(std::span<const char* const> arguments);
};

} // namespace ferrolune
