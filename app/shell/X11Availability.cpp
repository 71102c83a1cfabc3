#include "app/shell/X11Availability.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

namespace ferrolune {

using namespace Qt::StringLiterals;

bool X11Availability::missing()
{
    // The offscreen platform of tests draws the panel like X11 does.
    return QGuiApplication::platformName().startsWith(u"wayland"_s);
}

std::optional<X11Availability::Display> X11Availability::display()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    return Display{connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root};
}

} // namespace ferrolune
