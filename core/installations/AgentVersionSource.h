#pragma once

#include "hooksupport/EnumNames.h"

#include <array>
#include <string_view>

namespace ferrolune {

// Where an agent's installed version was read from.
enum class AgentVersionSource
{
    unknown,
    applicationBundle,
    npmPackage,
    nativeVersionLink,
    nativeCodeSignature,
};

template <> struct EnumNames<AgentVersionSource>
{
    static constexpr std::array<std::string_view, 5> names{"unknown", "applicationBundle", "npmPackage",
                                                           "nativeVersionLink", "nativeCodeSignature"};
};

} // namespace ferrolune
