#pragma once

namespace ferrolune {

// Whether a compositor draws the desktop, so translucent windows show what lies behind
// them. Under X11 a compositor owns the selection _NET_WM_CM_S<screen>; Wayland always
// composites. Any other platform (offscreen included) counts as not composited.
class CompositorProbe final
{
public:
    // Needs a QGuiApplication; asked when the appearance is first set up.
    static bool compositing();
};

} // namespace ferrolune
