#pragma once

#include "core/hooks/AgentConfigProvider.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ferrolune {

// One entry Ferrolune wrote for an event: the exact canonical serialization, so only that content
// is ever taken out again.
struct AgentConfigOwnedHook
{
    std::string event;
    std::string value;

    friend bool operator==(const AgentConfigOwnedHook&, const AgentConfigOwnedHook&) = default;
};

// The record of what Ferrolune wrote into an agent's file ("ownership.json"). Byte fields travel
// as Base64 text.
struct AgentConfigOwnership
{
    int schemaVersion = 1;
    AgentConfigProvider provider = AgentConfigProvider::claude;
    std::string targetPath;
    std::string generation;
    std::vector<AgentConfigOwnedHook> hooks;
    std::optional<std::string> statusLine;
    bool originallyHadHooks = false;
    bool active = false;
    bool originallyHadVersion = false;
    // What earlier generations put in the file and a replacement in progress takes out: recorded
    // before the file is exchanged, so that an interruption leaves no entry of ours unrecorded.
    // Taken out when found, never missed with a warning; empty once a replacement completed.
    std::vector<std::string> previousGenerations;
    std::vector<AgentConfigOwnedHook> previousHooks;
    std::vector<std::string> previousStatusLines;
    // Events whose arrays the file held empty before the first registration: emptied again,
    // they stay in the file.
    std::vector<std::string> originallyEmptyEvents;

    friend bool operator==(const AgentConfigOwnership&, const AgentConfigOwnership&) = default;

    // Compact JSON, as apply stores it.
    std::string encoded() const;
    // Any missing key, wrong type, unknown provider or bad Base64 is AgentConfigError(invalidConfiguration).
    static AgentConfigOwnership decoded(const std::string& bytes);
};

} // namespace ferrolune
