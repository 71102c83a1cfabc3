#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace ferrolune {

// Whether this session lacks the X11 display that the top panel's exact placement and the
// global key grab need (true on a Wayland display without XWayland), and Qt's own X connection
// where there is one.
class X11Availability final
{
public:
    struct Display
    {
        xcb_connection_t* connection;
        std::uint32_t root;
    };

    static bool missing();
    // Nothing unless the application runs on the xcb platform.
    static std::optional<Display> display();
};

} // namespace ferrolune
