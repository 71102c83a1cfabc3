#pragma once

#include "hooksupport/TypedError.h"

#include <array>
#include <string_view>

namespace ferrolune {

// The cases of DeepSeekHarnessServiceError, named DeepSeekHarnessServiceError::Case.
enum class DeepSeekHarnessServiceErrorCase
{
    invalidLaunchURL,
    notConnected,
    connectionFailed,
    authenticationRequired,
    invalidResponse,
    responseTooLarge,
    requestInProgress,
    sessionListUnsupported,
    accountUnavailable,
    balanceUnavailable,
};

template <> struct EnumNames<DeepSeekHarnessServiceErrorCase>
{
    static constexpr std::array<std::string_view, 10> names{
        "invalidLaunchURL",   "notConnected",      "connectionFailed",  "authenticationRequired",
        "invalidResponse",    "responseTooLarge",  "requestInProgress", "sessionListUnsupported",
        "accountUnavailable", "balanceUnavailable"};
};

// Why the dsh service gave no result. It has no text of its own: the connection controller
// words each case. Cancellation is never one of these (it is Cancelled).
class DeepSeekHarnessServiceError final : public TypedError<DeepSeekHarnessServiceErrorCase>
{
public:
    using TypedError::TypedError;
};

} // namespace ferrolune
