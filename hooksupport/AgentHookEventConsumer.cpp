#include "hooksupport/AgentHookEventConsumer.h"

#include "hooksupport/AgentHookEventQueue.h"
#include "hooksupport/AgentHookLimits.h"

namespace ferrolune {

namespace {
// The same key the queue uses within one drain, so both stages agree on what a duplicate is.
std::string deduplicationKey(const AgentHookEnvelope& envelope)
{
    std::string key = envelope.sessionID.value_or(std::string{});
    key += '|';
    key += envelope.conversationID.value_or(std::string{});
    key += '|';
    key += *envelope.sourceEventID;
    return key;
}
} // namespace

AgentHookEventConsumer::AgentHookEventConsumer(AgentHookProvider provider, std::string generation,
                                               Instant notBefore)
    : m_provider(provider), m_generation(std::move(generation)), m_notBefore(notBefore)
{}

std::vector<AgentHookEnvelope> AgentHookEventConsumer::consume(const AgentHookEventQueue& queue, Instant now)
{
    std::vector<AgentHookEnvelope> drained = queue.consume(m_provider, m_generation, m_notBefore, now);

    // A key dated after `now` means the clock was set back: it can no longer be trusted to expire.
    std::erase_if(m_seen, [&](const auto& entry) {
        return entry.second > now || now - entry.second > AgentHookLimits::eventLifetime;
    });

    std::vector<AgentHookEnvelope> fresh;
    fresh.reserve(drained.size());
    for (AgentHookEnvelope& envelope : drained) {
        if (envelope.sourceEventID) {
            std::string key = deduplicationKey(envelope);
            // A full memory drops the event: delivering it could repeat one already delivered.
            if (m_seen.contains(key) || m_seen.size() >= AgentHookLimits::eventCount)
                continue;
            m_seen.emplace(std::move(key), now);
        }
        fresh.push_back(std::move(envelope));
    }
    return fresh;
}

void AgentHookEventConsumer::reset(std::string generation, Instant now)
{
    m_generation = std::move(generation);
    m_notBefore = now;
    m_seen.clear();
}

} // namespace ferrolune
