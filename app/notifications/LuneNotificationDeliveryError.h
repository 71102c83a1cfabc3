#pragma once

#include "hooksupport/TypedError.h"

#include <array>
#include <string_view>

namespace ferrolune {

enum class LuneNotificationDeliveryErrorCase
{
    // No server answered, or it answered with an error.
    notAccepted,
    // The server has no permission question to ask.
    noPrompt
};

template <> struct EnumNames<LuneNotificationDeliveryErrorCase>
{
    static constexpr std::array<std::string_view, 2> names{"notAccepted", "noPrompt"};
};

// Why the desktop did not take a notification or a permission request.
class LuneNotificationDeliveryError final : public TypedError<LuneNotificationDeliveryErrorCase>
{
public:
    using TypedError::TypedError;
};

} // namespace ferrolune
