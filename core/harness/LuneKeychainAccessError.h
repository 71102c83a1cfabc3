#pragma once

#include "hooksupport/TypedError.h"

#include <array>
#include <string_view>

namespace ferrolune {

// The cases of LuneKeychainAccessError, named LuneKeychainAccessError::Case.
enum class LuneKeychainAccessErrorCase
{
    authorizationRequired,
    unavailable,
};

template <> struct EnumNames<LuneKeychainAccessErrorCase>
{
    static constexpr std::array<std::string_view, 2> names{"authorizationRequired", "unavailable"};
};

// The two outcomes of keyring access that callers tell apart: the user's permission is
// missing, or the keyring failed otherwise.
class LuneKeychainAccessError final : public TypedError<LuneKeychainAccessErrorCase>
{
public:
    using TypedError::TypedError;
};

} // namespace ferrolune
