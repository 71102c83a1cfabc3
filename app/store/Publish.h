#pragma once

#include <utility>

namespace ferrolune {

// The early-return setter every published property shares: assigns and emits the property's
// NOTIFY signal only when the value differs. True when it changed.
template <typename Owner, typename T, typename U>
bool publish(Owner* owner, T& field, U&& value, void (Owner::*notify)())
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    Q_EMIT(owner->*notify)();
    return true;
}

} // namespace ferrolune
