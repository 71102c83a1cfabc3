#pragma once

#include "core/json/JsonEnum.h"

#include <array>

namespace ferrolune {

// The recovery the usage page offers after a failed quota read.
enum class AccountUsageRecovery
{
    kimiCodeLogin,
    workBuddyCredits
};

template <> struct EnumNames<AccountUsageRecovery>
{
    static constexpr std::array<std::string_view, 2> names{"kimiCodeLogin", "workBuddyCredits"};
};

} // namespace ferrolune
