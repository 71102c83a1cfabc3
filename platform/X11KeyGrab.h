#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <cstdint>
#include <functional>

struct xcb_connection_t;

namespace ferrolune {

// One key combination grabbed on the X root window, with its NumLock and CapsLock variants,
// and its presses read from Qt's xcb events. A new combination is grabbed before the old one is
// given back, so a refused one leaves the old one working. Main thread only; install it as
// the application's native event filter.
class X11KeyGrab final : public QAbstractNativeEventFilter
{
public:
    enum class Result
    {
        grabbed,
        // Another client holds the combination (BadAccess), or the X server refused it.
        taken,
        // No key of the keyboard produces the symbol.
        noKey,
        // The X server answered with another error, or the connection is broken: errorCode().
        failed
    };

    // Core protocol modifier bits.
    static constexpr std::uint16_t shiftMask = 1;
    static constexpr std::uint16_t controlMask = 4;
    static constexpr std::uint16_t mod1Mask = 8;
    static constexpr std::uint16_t mod4Mask = 64;

    X11KeyGrab(xcb_connection_t* connection, std::uint32_t rootWindow);
    ~X11KeyGrab() override;
    Q_DISABLE_COPY_MOVE(X11KeyGrab)

    Result grab(std::uint32_t keysym, std::uint16_t modifiers);
    void release();
    bool holdsGrab() const { return m_keycode != 0; }
    // The X error code (or the connection's error) of the last grab that failed.
    int errorCode() const { return m_errorCode; }

    // Called on the main thread after the event has been handled.
    void setPressed(std::function<void()> pressed) { m_pressed = std::move(pressed); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint8_t keycodeFor(std::uint32_t keysym) const;
    // The first X error code of the grabs; none when all succeeded.
    int grabVariants(std::uint8_t keycode, std::uint16_t modifiers);
    void ungrabVariants(std::uint8_t keycode, std::uint16_t modifiers);

    xcb_connection_t* m_connection;
    std::uint32_t m_root;
    std::uint8_t m_keycode = 0;
    std::uint16_t m_modifiers = 0;
    int m_errorCode = 0;
    std::function<void()> m_pressed;
};

} // namespace ferrolune
