// Feeds arbitrary hook input to the projection. The first bytes choose the provider, the event
// name and whether the generation is valid; the rest is the agent's input. Every input must end
// in an envelope that is valid and survives its record coding, or in exactly one of the two
// failures the projection may report.
#include "Require.h"
#include "hooksupport/AgentHookProjection.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ferrolune;

namespace {

// Every event name some provider knows, one in a different letter case, and one nobody knows.
constexpr std::array<std::string_view, 16> eventNames{
    "SessionStart", "SessionEnd", "UserPromptSubmit", "Notification", "Stop", "StopFailure", "statusline",
    "TurnStarted",  "Interrupt",  "sessionStart",     "sessionEnd",   "stop", "FinalStop",   "Statusline",
    "PreToolUse",   "",
};

constexpr Instant now = 788918400; // 2026-01-01 00:00:00 UTC

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto providers = allCases<AgentHookProvider>();
    const auto provider = providers[data[0] % providers.size()];
    const auto event = eventNames[data[1] % eventNames.size()];
    const bool validGeneration = (data[1] & 0x80) == 0;
    const std::string_view generation =
        validGeneration ? "e621e1f8-c36c-495a-93fc-0c247a3e6e5f" : "e621e1f8-c36c-495a-93fc-0c247a3e6e5";
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

    try {
        const auto envelope = AgentHookProjection::project(input, provider, event, generation, now);
        require(validGeneration);
        require(envelope.isValid(now, now));
        require(AgentHookEnvelope::decode(envelope.encode()) == envelope);
    } catch (const AgentHookFailure& failure) {
        require(failure.reason() == AgentHookFailure::Case::invalidInput ||
                failure.reason() == AgentHookFailure::Case::unsupportedEvent);
    }
    return 0;
}
