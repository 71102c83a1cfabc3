#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace ferrolune {

// The per-provider connection record: whether the hook connection is on, and the generation
// that every hook command and event record must carry.
struct AgentHookConnection
{
    std::int64_t schemaVersion = 1;
    bool enabled = false;
    // Compared elsewhere as exact text, so it is never normalised.
    std::string generation;

    // Schema version 1 and a generation that parses as a UUID; `enabled` plays no part.
    bool isValid() const;

    nlohmann::json toJson() const;
    // All three keys with their types are required; throws AgentHookFailure(invalidState).
    static AgentHookConnection fromJson(const nlohmann::json& json);

    // Compact JSON text of the record.
    std::string encode() const;
    // Strictly parsed and decoded as fromJson; throws AgentHookFailure(invalidState).
    static AgentHookConnection decode(std::string_view bytes);

    friend bool operator==(const AgentHookConnection&, const AgentHookConnection&) = default;
};

} // namespace ferrolune
