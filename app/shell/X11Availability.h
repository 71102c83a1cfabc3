#pragma once

namespace ferrolune {

// Whether this session lacks the X11 display that the top panel's exact placement and the
// global key grab need: true on a Wayland display without XWayland.
class X11Availability final
{
public:
    static bool missing();
};

} // namespace ferrolune
