#pragma once

#include "hooksupport/EnumNames.h"

#include <array>
#include <string_view>

namespace ferrolune {

// Why an agent's version is missing or doubtful; `none` when one was established.
enum class AgentVersionIssue
{
    none,
    notFound,
    metadataUnavailable,
    invalidMetadata,
    unsafePath,
    accessDenied,
    multipleInstallations,
};

template <> struct EnumNames<AgentVersionIssue>
{
    static constexpr std::array<std::string_view, 7> names{
        "none",       "notFound",     "metadataUnavailable",  "invalidMetadata",
        "unsafePath", "accessDenied", "multipleInstallations"};
};

} // namespace ferrolune
