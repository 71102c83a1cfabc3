#pragma once

#include "hooksupport/TypedError.h"

#include <array>
#include <string_view>

namespace ferrolune {

// The cases of BoundedHttpError, named BoundedHttpError::Case.
enum class BoundedHttpErrorCase
{
    responseTooLarge, // the declared or received body is longer than the cap
    transportFailed,  // refused, reset, timed out, cut short: nothing usable arrived
    cancelled,        // the caller's cancellation aborted the exchange
};

template <> struct EnumNames<BoundedHttpErrorCase>
{
    static constexpr std::array<std::string_view, 3> names{"responseTooLarge", "transportFailed",
                                                           "cancelled"};
};

// Why a bounded HTTP exchange returned no response.
class BoundedHttpError final : public TypedError<BoundedHttpErrorCase>
{
public:
    using TypedError::TypedError;
};

} // namespace ferrolune
