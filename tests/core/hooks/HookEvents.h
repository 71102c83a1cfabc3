#pragma once

#include "hooksupport/AgentHookEnvelope.h"

#include <optional>
#include <string>

namespace ferrolune::test {

inline const std::string hookGeneration = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
// 2026-01-01 00:00:00 UTC; times in these tests are offsets from it.
inline constexpr Instant hookEpoch = 788918400.0;

// A valid envelope of the test generation, built up field by field.
class HookEvent
{
public:
    HookEvent(AgentHookEventKind kind, double offset, AgentHookProvider provider = AgentHookProvider::claude);

    HookEvent& session(std::optional<std::string> id);
    HookEvent& conversation(std::optional<std::string> id);
    HookEvent& turn(std::optional<std::string> id);
    HookEvent& source(std::string id);
    HookEvent& receipt(std::string id);
    HookEvent& generation(std::string text);
    HookEvent& window(AgentHookRateWindow::Name name, double usedPercentage, double resetOffset);

    operator AgentHookEnvelope() const { return m_envelope; }
    const AgentHookEnvelope& envelope() const { return m_envelope; }

private:
    AgentHookEnvelope m_envelope;
};

// Distinct receipt ids without randomness, so failures reproduce.
std::string nextReceiptID();

} // namespace ferrolune::test
