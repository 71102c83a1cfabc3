#pragma once

#include "core/json/JsonEnum.h"

#include <array>

namespace ferrolune {

// The coarse state of the Codex desktop connection, as the store shows it.
enum class CodexRuntimeHealth
{
    connecting,
    connected,
    retrying,
    unavailable,
    unsupported,
    stopped
};

template <> struct EnumNames<CodexRuntimeHealth>
{
    static constexpr std::array<std::string_view, 6> names{"connecting",  "connected",   "retrying",
                                                           "unavailable", "unsupported", "stopped"};
};

} // namespace ferrolune
