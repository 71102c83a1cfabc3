#pragma once

#include "hooksupport/AgentHookProjection.h"

#include <nlohmann/json.hpp>
#include <string>

namespace ferrolune {

inline constexpr auto testGeneration = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
inline constexpr Instant testNow = 788914800; // 2025-12-31 23:00:00 UTC

// Projects hook input given as JSON text, with the test's generation and clock.
inline AgentHookEnvelope projectText(const std::string& input, AgentHookProvider provider,
                                     std::string_view event)
{
    return AgentHookProjection::project(input, provider, event, testGeneration, testNow);
}

// The same, with "session_id" "s-1" added unless the input names its own.
inline AgentHookEnvelope projectWithSession(const std::string& input, AgentHookProvider provider,
                                            std::string_view event)
{
    auto object = nlohmann::json::parse(input);
    object.emplace("session_id", "s-1");
    return projectText(object.dump(), provider, event);
}

} // namespace ferrolune
