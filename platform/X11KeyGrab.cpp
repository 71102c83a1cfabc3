#include "platform/X11KeyGrab.h"

#include <QTimer>
#include <array>
#include <cstdlib>
#include <xcb/xcb.h>

namespace ferrolune {

namespace {

// CapsLock and NumLock (Mod2 on every common layout) must not stop the shortcut.
constexpr std::uint16_t lockMask = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t numLockMask = XCB_MOD_MASK_2;
constexpr std::array<std::uint16_t, 4> lockVariants{0, lockMask, numLockMask, lockMask | numLockMask};

} // namespace

X11KeyGrab::X11KeyGrab(xcb_connection_t* connection, std::uint32_t rootWindow)
    : m_connection(connection), m_root(rootWindow)
{}

X11KeyGrab::~X11KeyGrab()
{
    release();
}

std::uint8_t X11KeyGrab::keycodeFor(std::uint32_t keysym) const
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const std::uint8_t first = setup->min_keycode;
    const std::uint8_t count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
    const int perKey = reply->keysyms_per_keycode;
    std::uint8_t found = 0;
    for (int key = 0; key < count && found == 0; ++key) {
        // The unshifted and shifted symbols of the first group.
        for (int column = 0; column < std::min(perKey, 2); ++column) {
            if (symbols[key * perKey + column] == keysym) {
                found = static_cast<std::uint8_t>(first + key);
                break;
            }
        }
    }
    std::free(reply);
    return found;
}

int X11KeyGrab::grabVariants(std::uint8_t keycode, std::uint16_t modifiers)
{
    std::array<xcb_void_cookie_t, lockVariants.size()> cookies{};
    for (std::size_t i = 0; i < lockVariants.size(); ++i)
        cookies[i] = xcb_grab_key_checked(m_connection, 1, m_root, modifiers | lockVariants[i], keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    int refused = 0;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            if (refused == 0)
                refused = error->error_code;
            std::free(error);
        }
    }
    if (refused != 0)
        ungrabVariants(keycode, modifiers);
    return refused;
}

void X11KeyGrab::ungrabVariants(std::uint8_t keycode, std::uint16_t modifiers)
{
    for (const std::uint16_t variant : lockVariants)
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers | variant);
    xcb_flush(m_connection);
}

X11KeyGrab::Result X11KeyGrab::grab(std::uint32_t keysym, std::uint16_t modifiers)
{
    if (const int broken = xcb_connection_has_error(m_connection)) {
        m_errorCode = broken;
        return Result::failed;
    }
    const std::uint8_t keycode = keycodeFor(keysym);
    if (keycode == 0)
        return Result::noKey;
    if (keycode == m_keycode && modifiers == m_modifiers)
        return Result::grabbed;
    // Ungrabbing ours after a refusal would not touch the other client's grab: X keeps it.
    if (const int error = grabVariants(keycode, modifiers); error != 0) {
        m_errorCode = error;
        return error == XCB_ACCESS ? Result::taken : Result::failed;
    }
    if (m_keycode != 0)
        ungrabVariants(m_keycode, m_modifiers);
    m_keycode = keycode;
    m_modifiers = modifiers;
    return Result::grabbed;
}

void X11KeyGrab::release()
{
    if (m_keycode != 0)
        ungrabVariants(m_keycode, m_modifiers);
    m_keycode = 0;
    m_modifiers = 0;
}

bool X11KeyGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_keycode == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    const std::uint16_t state = press->state & ~(lockMask | numLockMask) & 0xff;
    if (press->detail != m_keycode || state != m_modifiers)
        return false;
    // After the event callback has returned, on the main thread.
    if (m_pressed)
        QTimer::singleShot(0, [pressed = m_pressed] { pressed(); });
    return true;
}

} // namespace ferrolune
