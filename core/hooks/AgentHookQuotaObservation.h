#pragma once

#include "hooksupport/AgentHookProvider.h"
#include "hooksupport/AgentHookRateWindow.h"
#include "hooksupport/Instant.h"

#include <optional>
#include <string>
#include <vector>

namespace ferrolune {

// One Claude Code status-line quota sample, as the high-water rule let it through.
struct AgentHookQuotaObservation
{
    std::string id; // "quota:" and the session key
    AgentHookProvider provider = AgentHookProvider::claude;
    std::string generation;
    std::optional<std::string> sourceSessionID;
    Instant receivedAt = 0;
    std::vector<AgentHookRateWindow> windows;

    bool isUnattributed() const { return !sourceSessionID.has_value(); }

    friend bool operator==(const AgentHookQuotaObservation&, const AgentHookQuotaObservation&) = default;
};

} // namespace ferrolune
