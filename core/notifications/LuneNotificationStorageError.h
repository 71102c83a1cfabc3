#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <array>
#include <string_view>

namespace ferrolune {

enum class LuneNotificationStorageErrorCase
{
    invalid,
    changed,
    unavailable,
    full
};

template <> struct EnumNames<LuneNotificationStorageErrorCase>
{
    static constexpr std::array<std::string_view, 4> names{"invalid", "changed", "unavailable", "full"};
};

// Why the notification preferences or delivery records could not be read or saved.
class LuneNotificationStorageError final : public TypedError<LuneNotificationStorageErrorCase>
{
public:
    using TypedError::TypedError;

    // The user's message in the current interface language.
    QString message() const;
};

} // namespace ferrolune
