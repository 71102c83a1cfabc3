#pragma once

#include "app/shell/GlobalShortcutInterface.h"
#include "app/shell/X11Availability.h"
#include "platform/GlobalShortcutsPortal.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace ferrolune {

class LuneAppSettings;
class X11KeyGrab;

// The system-wide shortcut that toggles the top panel: on a Wayland session the desktop portal's
// global shortcut when one answers, else an X11 key grab on the root window. The settings keep
// the key as a Mac virtual key code with a Carbon modifier mask; a table maps it to an X keysym
// (ANSI layout) and X modifiers (option → Alt, command → Super). The portal answers later and
// may bind another trigger than the one asked for; the saved label then shows what it bound.
// Errors go to the settings' shortcutError: a key another client holds is refused with the old one
// kept; any other refusal of the X server, or a broken connection, is reported with its error code
// and undoes the grab's set-up, which the next registration tries again. Main thread only.
class LuneGlobalShortcut final : public GlobalShortcutInterface
{
public:
    // Carbon modifier bits.
    static constexpr std::uint32_t commandKey = 0x100;
    static constexpr std::uint32_t shiftKey = 0x200;
    static constexpr std::uint32_t optionKey = 0x800;
    static constexpr std::uint32_t controlKey = 0x1000;

    struct X11Combination
    {
        std::uint32_t keysym;
        std::uint16_t modifiers;
    };

    // The portal of the session bus on a Wayland session, else nothing.
    static std::unique_ptr<GlobalShortcutsPortal> sessionPortal();

    // Where the key is grabbed: Qt's own X connection and root window, or nothing without X.
    using DisplaySource = std::function<std::optional<X11Availability::Display>()>;

    explicit LuneGlobalShortcut(LuneAppSettings& settings,
                                std::unique_ptr<GlobalShortcutsPortal> portal = sessionPortal(),
                                DisplaySource display = X11Availability::display);
    ~LuneGlobalShortcut() override;
    Q_DISABLE_COPY_MOVE(LuneGlobalShortcut)

    void setAction(std::function<void()> action) override;
    bool registerKey(std::uint32_t key, std::uint32_t modifiers) override;
    // The key grab is given back, so the key reaches the focused recorder; the portal's session
    // stays (closing it would make the desktop ask again) and its activations go to `pressed`.
    void suspend(std::function<void()> pressed) override;
    void resume() override;
    void release() override;

    // Nothing for a key outside the table or a modifier bit other than the four.
    static std::optional<X11Combination> x11Combination(std::uint32_t key, std::uint32_t modifiers);
    // The Mac virtual key code of the key that types `keysym` on an ANSI keyboard.
    static std::optional<std::uint32_t> keyCode(std::uint32_t keysym);

    // The portal's trigger text of a saved combination ("CTRL+ALT+space"); empty outside the table.
    static QString portalTrigger(std::uint32_t key, std::uint32_t modifiers);

private:
    struct Combination
    {
        std::uint32_t key;
        std::uint32_t modifiers;
        bool operator==(const Combination&) const = default;
    };

    bool ensureGrab();
    void dropGrab();
    bool grabKey(Combination combination);
    void portalBound(const QString& triggerDescription);
    void portalFailed(GlobalShortcutsPortal::Failure failure);
    void showBoundLabel(Combination combination, const QString& label);
    void dropPortal();
    void activated();

    LuneAppSettings& m_settings;
    DisplaySource m_display;
    std::unique_ptr<GlobalShortcutsPortal> m_portal;
    QList<QMetaObject::Connection> m_portalConnections;
    std::unique_ptr<X11KeyGrab> m_grab;
    std::optional<std::uint32_t> m_currentKey;
    std::optional<std::uint32_t> m_currentModifiers;
    // Asked of the portal, not answered yet.
    std::optional<Combination> m_pending;
    // What the portal bound last, with its label, to go back to when a later one is refused.
    std::optional<QString> m_boundLabel;
    std::function<void()> m_action;
    // Set while suspended: a press goes here, and no key is grabbed.
    std::optional<std::function<void()>> m_suspended;
};

} // namespace ferrolune
