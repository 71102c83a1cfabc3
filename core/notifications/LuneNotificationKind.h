#pragma once

#include "hooksupport/EnumNames.h"

#include <array>
#include <string_view>

namespace ferrolune {

// What a system notification announces.
enum class LuneNotificationKind
{
    completed,
    needsAttention,
    continuityDue,
    idleProjects
};

template <> struct EnumNames<LuneNotificationKind>
{
    static constexpr std::array<std::string_view, 4> names{"completed", "needsAttention", "continuityDue",
                                                           "idleProjects"};
};

// Reminders and idle projects, as opposed to agents' sessions: they ignore the baseline and the
// 24-hour limit, share one preference and open the continuity page.
constexpr bool isContinuity(LuneNotificationKind kind)
{
    return kind == LuneNotificationKind::continuityDue || kind == LuneNotificationKind::idleProjects;
}

} // namespace ferrolune
