#pragma once

#include "core/json/JsonEnum.h"

#include <array>

namespace ferrolune {

// Where a live task's model name came from.
enum class LiveTaskModelSource
{
    turnReport,
    directoryConfiguration
};

template <> struct EnumNames<LiveTaskModelSource>
{
    static constexpr std::array<std::string_view, 2> names{"turnReport", "directoryConfiguration"};
};

} // namespace ferrolune
