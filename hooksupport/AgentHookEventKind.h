#pragma once

#include "hooksupport/EnumNames.h"

namespace ferrolune {

// What a relayed hook event says happened, common to every provider.
enum class AgentHookEventKind
{
    sessionStarted,
    running,
    waitingForPermission,
    waitingForInput,
    turnEnded,
    aborted,
    failed,
    sessionEnded,
    quota, // a Claude Code status-line sample of quota windows
};

template <> struct EnumNames<AgentHookEventKind>
{
    static constexpr std::array<std::string_view, 9> names{
        "sessionStarted", "running", "waitingForPermission", "waitingForInput", "turnEnded",
        "aborted",        "failed",  "sessionEnded",         "quota",
    };
};

} // namespace ferrolune
