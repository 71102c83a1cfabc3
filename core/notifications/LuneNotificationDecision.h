#pragma once

namespace ferrolune {

// What a reconcile pass does with one event.
enum class LuneNotificationDecision
{
    // Nothing; decided again later.
    ignore,
    // Recorded as used up, never shown.
    consume,
    // Held back by permission or quiet hours; decided again later.
    deferUntilAllowed,
    // Shown, its key recorded first.
    deliver
};

} // namespace ferrolune
