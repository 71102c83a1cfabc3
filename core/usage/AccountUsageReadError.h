#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <array>
#include <string_view>

namespace ferrolune {

// The cases of AccountUsageReadError, named AccountUsageReadError::Case.
enum class AccountUsageReadErrorCase
{
    notSignedIn,
    signInExpired,
    accessDenied,
    protectedCredential,
    invalidResponse,
    requestFailed,
    accountChanged,
    unsupported
};

template <> struct EnumNames<AccountUsageReadErrorCase>
{
    static constexpr std::array<std::string_view, 8> names{
        "notSignedIn",     "signInExpired", "accessDenied",   "protectedCredential",
        "invalidResponse", "requestFailed", "accountChanged", "unsupported"};
};

// Why a vendor quota read gave no snapshot: every step of the read throws this.
class AccountUsageReadError final : public TypedError<AccountUsageReadErrorCase>
{
public:
    using TypedError::TypedError;

    // The user message of the case, in the current interface language.
    QString message() const;
};

} // namespace ferrolune
