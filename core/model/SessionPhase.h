#pragma once

#include "core/json/JsonEnum.h"

#include <array>

namespace ferrolune {

// The live state of a session.
enum class SessionPhase
{
    running,
    waitingForUser,
    waitingForApproval,
    turnEnded,
    failed,
    unknown
};

template <> struct EnumNames<SessionPhase>
{
    static constexpr std::array<std::string_view, 6> names{
        "running", "waitingForUser", "waitingForApproval", "turnEnded", "failed", "unknown"};
};

// The phase's text in the interface language.
QString label(SessionPhase phase);
// True while the session waits for the user or has failed.
bool needsAttention(SessionPhase phase);

} // namespace ferrolune
