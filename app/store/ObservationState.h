#pragma once

namespace ferrolune {

// What the observation switchboard has decided, as the parts read it before they act. Only
// ObservationLifecycle writes it.
struct ObservationState
{
    bool sessionsEnabled = true;
    bool usageEnabled = true;
    bool historyAccessEnabled = true;
    // Seconds, within 5…3600 once configured.
    double refreshInterval = 60;
    bool suspended = false;
    bool terminating = false;
};

} // namespace ferrolune
