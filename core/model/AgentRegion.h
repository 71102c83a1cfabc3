#pragma once

#include "core/json/JsonEnum.h"

#include <array>

namespace ferrolune {

// Where an agent is offered: in China or internationally.
enum class AgentRegion
{
    domestic,
    international
};

template <> struct EnumNames<AgentRegion>
{
    static constexpr std::array<std::string_view, 2> names{"domestic", "international"};
};

QString label(AgentRegion region);

} // namespace ferrolune
