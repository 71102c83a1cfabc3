#include "app/shell/ApplicationWindows.h"

#include "app/shell/X11Availability.h"

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <xcb/xcb.h>

namespace ferrolune {

namespace {

// Once Qt minimised a window, its first-map hint to the desktop stays "iconic", even after the
// desktop restored it: mapped again, the window would open minimised. Sets the hint to normal.
void clearIconicHint(QWindow& window)
{
    const auto display = X11Availability::display();
    if (!display || !window.handle())
        return;
    xcb_connection_t* connection = display->connection;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // flags, input, initial state, icon pixmap, icon window, icon x and y, icon mask, group.
    std::array<std::uint32_t, 9> hints{};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, hints.size());
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        const int length = xcb_get_property_value_length(reply);
        if (reply->format == 32 && length > 0)
            std::memcpy(hints.data(), xcb_get_property_value(reply),
                        std::min(static_cast<std::size_t>(length), sizeof hints));
        std::free(reply);
    }
    constexpr std::uint32_t stateHint = 1U << 1;
    constexpr std::uint32_t normalState = 1;
    hints[0] |= stateHint;
    hints[2] = normalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    xcb_flush(connection);
}

} // namespace

bool ApplicationWindows::isTitled(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return window.isTopLevel() && (type == Qt::Window || type == Qt::Dialog) &&
           !window.flags().testFlag(Qt::FramelessWindowHint);
}

QWindow* ApplicationWindows::keyWindow()
{
    QWindow* focused = QGuiApplication::focusWindow();
    return focused && isTitled(*focused) ? focused : nullptr;
}

void ApplicationWindows::hide()
{
    QList<QWindow*> shown;
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(shown),
                 [](const QWindow* window) { return window->isVisible() && isTitled(*window); });
    // Read before the first one leaves the screen.
    for (QWindow* window : m_stacking.bottomToTop(shown)) {
        m_hidden.append(window);
        window->hide();
    }
}

void ApplicationWindows::restore(QWindow& asked)
{
    const QList<QPointer<QWindow>> hidden = std::exchange(m_hidden, {});
    QWindow* front = nullptr;
    bool askedWasHidden = false;
    for (const QPointer<QWindow>& window : hidden) {
        // Gone, or already back (a pop-out opened again): where it stands now is newer.
        if (!window || window->isVisible())
            continue;
        // Shown as a window, never minimised: a desktop that restored a minimised window without
        // saying so would otherwise have it come back minimised, and the user asked to see it.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        clearIconicHint(*window);
        // Bottom to top, each over the ones before.
        window->show();
        window->raise();
        front = window;
        askedWasHidden = askedWasHidden || window == &asked;
    }
    if (!askedWasHidden) {
        asked.show();
        asked.raise();
        front = &asked;
    }
    front->requestActivate();
}

} // namespace ferrolune
