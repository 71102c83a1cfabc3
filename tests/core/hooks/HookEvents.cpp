/*
 * Builds hook envelopes for tests from a few defaults. The constructor fills in a complete event
 * with a fresh receipt id and session "s1", and the chained setters then replace single fields on
 * the same object.
 */
#include "HookEvents.h"

#include <cstdio>

namespace ferrolune::test {

std::string nextReceiptID()
{
    // The counter makes each id in a process differ; the first ends in 000000000001. The buffer
    // holds 36 characters and the final null.
    static unsigned long long counter = 0;
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llX", ++counter);
    return text;
}

HookEvent::HookEvent(AgentHookEventKind kind, double offset, AgentHookProvider provider)
{
    m_envelope.provider = provider;
    m_envelope.generation = hookGeneration;
    m_envelope.receiptID = nextReceiptID();
    m_envelope.receivedAt = hookEpoch + offset;
    m_envelope.kind = kind;
    m_envelope.sessionID = "s1";
}

// Passing nullopt removes the default session.
HookEvent& HookEvent::session(std::optional<std::string> id)
{
    m_envelope.sessionID = std::move(id);
    return *this;
}

HookEvent& HookEvent::conversation(std::optional<std::string> id)
{
    m_envelope.conversationID = std::move(id);
    return *this;
}

HookEvent& HookEvent::turn(std::optional<std::string> id)
{
    m_envelope.turnID = std::move(id);
    return *this;
}

HookEvent& HookEvent::source(std::string id)
{
    m_envelope.sourceEventID = std::move(id);
    return *this;
}

HookEvent& HookEvent::receipt(std::string id)
{
    m_envelope.receiptID = std::move(id);
    return *this;
}

HookEvent& HookEvent::generation(std::string text)
{
    m_envelope.generation = std::move(text);
    return *this;
}

HookEvent& HookEvent::window(AgentHookRateWindow::Name name, double usedPercentage, double resetOffset)
{
    // Windows add up over repeated calls, and the reset time counts from hookEpoch, like the
    // receipt time.
    m_envelope.rateLimits.push_back({name, usedPercentage, hookEpoch + resetOffset});
    return *this;
}

} // namespace ferrolune::test
