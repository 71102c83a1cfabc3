#pragma once

#include <functional>

namespace ferrolune {

// Samples the pointer near the top edge to reveal the top panel.
class HoverMonitorInterface
{
public:
    // One sample; true while sampling should stay fast.
    using Sample = std::function<bool()>;

    virtual ~HoverMonitorInterface() = default;

    virtual void start(Sample sample) = 0;
    virtual void stop() = 0;
    // One sample soon, as the panel moved under a pointer that may not.
    virtual void requestSample() = 0;

protected:
    HoverMonitorInterface() = default;
    HoverMonitorInterface(const HoverMonitorInterface&) = default;
    HoverMonitorInterface& operator=(const HoverMonitorInterface&) = default;
};

} // namespace ferrolune
