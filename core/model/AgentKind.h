#pragma once

#include "core/json/JsonEnum.h"

#include <array>

namespace ferrolune {

// Whether an agent is a coding agent or a chat assistant.
enum class AgentKind
{
    developer,
    chat
};

template <> struct EnumNames<AgentKind>
{
    static constexpr std::array<std::string_view, 2> names{"developer", "chat"};
};

QString label(AgentKind kind);

} // namespace ferrolune
