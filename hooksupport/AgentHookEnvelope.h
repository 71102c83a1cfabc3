#pragma once

#include "hooksupport/AgentHookEventKind.h"
#include "hooksupport/AgentHookProvider.h"
#include "hooksupport/AgentHookRateWindow.h"
#include "hooksupport/Instant.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolune {

// The one record that travels from an agent's hook to the application: identifiers, a kind,
// a receive time and, for status-line samples, up to three quota windows. Never any content.
struct AgentHookEnvelope
{
    std::int64_t schemaVersion = 1;
    AgentHookProvider provider = AgentHookProvider::claude;
    // The connection generation the relay tool ran with, unchanged.
    std::string generation;
    // A random UUID; also the record's file name without ".json".
    std::string receiptID;
    Instant receivedAt = 0;
    AgentHookEventKind kind = AgentHookEventKind::sessionStarted;
    std::optional<std::string> sessionID;
    // Cursor only.
    std::optional<std::string> conversationID;
    std::optional<std::string> turnID;
    // The agent's own id of this hook event, for de-duplication.
    std::optional<std::string> sourceEventID;
    // Only a quota event has windows.
    std::vector<AgentHookRateWindow> rateLimits;

    // Acceptable at `now` and received no earlier than `notBefore`; writer and reader share it.
    bool isValid(Instant now, Instant notBefore) const;
    // The part of isValid() that changes with time alone.
    static bool receivedWithin(Instant receivedAt, Instant now, Instant notBefore);

    nlohmann::json toJson() const;
    // Throws AgentHookFailure(invalidState) on a missing or wrong-typed required key, an unknown
    // provider, kind or window name, or an optional identifier that is neither a string nor null.
    static AgentHookEnvelope fromJson(const nlohmann::json& json);

    // The record file: compact JSON with sorted keys. Throws AgentHookFailure(invalidInput) for
    // a value that could not be read back (a number that is not finite, text that is not UTF-8).
    std::string encode() const;
    // Strictly parsed and decoded as fromJson; throws AgentHookFailure(invalidState).
    static AgentHookEnvelope decode(std::string_view bytes);

    friend bool operator==(const AgentHookEnvelope&, const AgentHookEnvelope&) = default;
};

} // namespace ferrolune
