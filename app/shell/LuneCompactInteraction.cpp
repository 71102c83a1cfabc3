#include "app/shell/LuneCompactInteraction.h"

#include <algorithm>

namespace ferrolune {

std::optional<LuneCompactPhase> LuneCompactInteraction::sample(bool inside, double now, double exitDelay,
                                                               double closingDuration)
{
    if (!(closingDuration > 0))
        closingUntil.reset();
    if (phase == LuneCompactPhase::Expanded)
        return std::nullopt;
    if (suppressUntilExit) {
        if (!inside)
            suppressUntilExit = false;
        enteredAt.reset();
        leftAt.reset();
        return std::nullopt;
    }
    const auto open = [this] {
        phase = LuneCompactPhase::Preview;
        enteredAt.reset();
        leftAt.reset();
        suppressUntilExit = false;
        closingUntil.reset();
        return LuneCompactPhase::Preview;
    };
    if (inside) {
        leftAt.reset();
        if (phase == LuneCompactPhase::Preview)
            return std::nullopt;
        // A preview that is still shrinking away opens again without a dwell.
        if (closingUntil && now < *closingUntil)
            return open();
        if (!enteredAt)
            enteredAt = now;
        if (now - *enteredAt < dwell)
            return std::nullopt;
        return open();
    }
    enteredAt.reset();
    if (phase != LuneCompactPhase::Preview)
        return std::nullopt;
    if (!leftAt)
        leftAt = now;
    if (now - *leftAt < std::max(exitDelay, 0.0))
        return std::nullopt;
    phase = LuneCompactPhase::Resident;
    enteredAt.reset();
    leftAt.reset();
    suppressUntilExit = false;
    closingUntil = closingDuration > 0 ? std::optional<double>(now + closingDuration) : std::nullopt;
    return LuneCompactPhase::Resident;
}

LuneCompactInteraction LuneCompactInteraction::reset(LuneCompactPhase phase, bool suppressHover)
{
    LuneCompactInteraction interaction;
    interaction.phase = phase;
    interaction.suppressUntilExit = suppressHover;
    return interaction;
}

} // namespace ferrolune
