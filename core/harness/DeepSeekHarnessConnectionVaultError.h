#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <array>
#include <string_view>

namespace ferrolune {

enum class DeepSeekHarnessConnectionVaultErrorCase
{
    authorizationRequired,
    unavailable,
    invalidSavedAddress,
};

template <> struct EnumNames<DeepSeekHarnessConnectionVaultErrorCase>
{
    static constexpr std::array<std::string_view, 3> names{"authorizationRequired", "unavailable",
                                                           "invalidSavedAddress"};
};

// Why the saved dsh launch URL could not be read, saved or forgotten.
class DeepSeekHarnessConnectionVaultError final : public TypedError<DeepSeekHarnessConnectionVaultErrorCase>
{
public:
    using TypedError::TypedError;

    // The user message in the interface language.
    QString message() const;
};

} // namespace ferrolune
