#pragma once

#include "hooksupport/EnumNames.h"

#include <span>

namespace ferrolune {

// An agent that can relay its official hook events to Ferrolune; declaration order is the order
// in which providers are listed and polled.
enum class AgentHookProvider
{
    claude,
    cursor,
    qwen,
    qoder,
    kimi,
    codebuddy,
};

template <> struct EnumNames<AgentHookProvider>
{
    static constexpr std::array<std::string_view, 6> names{"claude", "cursor", "qwen",
                                                           "qoder",  "kimi",   "codebuddy"};
};

// The hook event names the provider may send, compared case-sensitively.
std::span<const std::string_view> events(AgentHookProvider provider);

} // namespace ferrolune
