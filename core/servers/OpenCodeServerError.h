#pragma once

#include "hooksupport/TypedError.h"

#include <array>
#include <string_view>

namespace ferrolune {

// The cases of OpenCodeServerError, named OpenCodeServerError::Case.
enum class OpenCodeServerErrorCase
{
    invalidAddress,
    authentication,
    unavailable,
    unsupportedVersion,
    invalidResponse,
};

template <> struct EnumNames<OpenCodeServerErrorCase>
{
    static constexpr std::array<std::string_view, 5> names{"invalidAddress", "authentication", "unavailable",
                                                           "unsupportedVersion", "invalidResponse"};
};

// Why a read of the local OpenCode server gave nothing. The controller words each case.
class OpenCodeServerError final : public TypedError<OpenCodeServerErrorCase>
{
public:
    using TypedError::TypedError;
};

} // namespace ferrolune
