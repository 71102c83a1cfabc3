/*
 * Finds out whether the desktop is composited from the Qt platform name and, under X11, by asking
 * the server who owns the compositing selection, with a failed lookup counted as no.
 */
#include "app/design/CompositorProbe.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The screen number of DISPLAY (":0.1" is screen 1); 0 when not given.
int screenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const auto dot = display.lastIndexOf('.');
    const auto colon = display.lastIndexOf(':');
    // Host names contain dots too, so a dot counts only after the last colon. In "box.lan:0" the
    // dot is at 3 and the colon at 7, which gives 0; in "box.lan:0.1" the last dot is at 9, which
    // gives 1. With neither present both are -1, again 0.
    if (dot <= colon)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

bool x11Compositing(xcb_connection_t* connection)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber());
    const auto atomCookie =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData());
    // The caller owns xcb replies and releases them with free. A failed request yields a null
    // reply, which is tested before use.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    // Only-if-exists: no atom means nobody ever claimed it.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const auto ownerCookie = xcb_get_selection_owner(connection, atom->atom);
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

bool CompositorProbe::compositing()
{
    const auto platform = QGuiApplication::platformName();
    if (platform.startsWith(u"wayland"_s))
        return true;
    if (platform != u"xcb"_s)
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11->connection() && x11Compositing(x11->connection());
}

} // namespace ferrolune
