#pragma once

#include "hooksupport/AgentHookEnvelope.h"
#include "hooksupport/AgentHookProvider.h"
#include "hooksupport/Instant.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace ferrolune {

class AgentHookEventQueue;

// The application's reader of one provider's part of the hook event queue: drains it and drops
// events already delivered by an earlier drain, for as long as an event record can stay valid.
// A plain value without locks, used by one task at a time.
class AgentHookEventConsumer
{
public:
    AgentHookEventConsumer(AgentHookProvider provider, std::string generation, Instant notBefore);

    // The new envelopes of the queue, oldest first. Throws the queue's AgentHookFailure, in which
    // case the memory of delivered events is left exactly as it was.
    std::vector<AgentHookEnvelope> consume(const AgentHookEventQueue& queue, Instant now);

    void reset(std::string generation, Instant now);

    AgentHookProvider provider() const { return m_provider; }
    const std::string& generation() const { return m_generation; }
    Instant notBefore() const { return m_notBefore; }

private:
    AgentHookProvider m_provider;
    std::string m_generation;
    Instant m_notBefore;
    // Key of a delivered event → time of the drain that delivered it.
    std::unordered_map<std::string, Instant> m_seen;
};

} // namespace ferrolune
