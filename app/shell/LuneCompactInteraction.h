#pragma once

#include "app/panel/LuneCompactPhase.h"

#include <optional>

namespace ferrolune {

// The hover state machine of the top panel: turns pointer samples into phase changes. Times are
// seconds of the monotonic clock, taken by the caller at each sample.
struct LuneCompactInteraction
{
    // The pointer must rest this long on the strip before the preview opens.
    static constexpr double dwell = 0.18;

    LuneCompactPhase phase = LuneCompactPhase::Resident;
    std::optional<double> enteredAt;
    std::optional<double> leftAt;
    bool suppressUntilExit = false;
    std::optional<double> closingUntil;

    // Preview to open it, Resident to close it, nothing to leave the panel as it is; never Expanded.
    std::optional<LuneCompactPhase> sample(bool inside, double now, double exitDelay, double closingDuration);

    // A dwell or an exit delay is running: the next sample is wanted soon.
    bool wantsFastSampling() const { return enteredAt || leftAt; }

    // The state after the host changed the phase for any reason but hover.
    static LuneCompactInteraction reset(LuneCompactPhase phase, bool suppressHover);
};

} // namespace ferrolune
