#include "hooksupport/AgentHookProvider.h"

namespace ferrolune {

namespace {
// Claude Code and Qwen Code share one vocabulary.
constexpr std::array<std::string_view, 6> claudeEvents{"SessionStart", "UserPromptSubmit", "Notification",
                                                       "Stop",         "StopFailure",      "SessionEnd"};
constexpr std::array<std::string_view, 3> cursorEvents{"sessionStart", "stop", "sessionEnd"};
constexpr std::array<std::string_view, 4> qoderEvents{"SessionStart", "Stop", "StopFailure", "SessionEnd"};
constexpr std::array<std::string_view, 3> kimiEvents{"TurnStarted", "Interrupt", "StopFailure"};
constexpr std::array<std::string_view, 3> codebuddyEvents{"Notification", "FinalStop", "SessionEnd"};
} // namespace

std::span<const std::string_view> events(AgentHookProvider provider)
{
    // Indexed in declaration order of the providers.
    static constexpr std::array<std::span<const std::string_view>, 6> byProvider{
        claudeEvents, cursorEvents, claudeEvents, qoderEvents, kimiEvents, codebuddyEvents};
    return byProvider[static_cast<std::size_t>(provider)];
}

} // namespace ferrolune
