#pragma once

#include "app/shell/GlobalShortcutInterface.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace ferrolune {

class LuneAppSettings;
class X11KeyGrab;

// The system-wide shortcut that toggles the top panel: an X11 key grab on the root window. The
// settings keep the key as a Mac virtual key code with a Carbon modifier mask; a table maps it
// to an X keysym (ANSI layout) and X modifiers (option → Alt, command → Super). Errors go to
// the settings' shortcutError. Main thread only.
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

    explicit LuneGlobalShortcut(LuneAppSettings& settings);
    ~LuneGlobalShortcut() override;
    Q_DISABLE_COPY_MOVE(LuneGlobalShortcut)

    void setAction(std::function<void()> action) override;
    bool registerKey(std::uint32_t key, std::uint32_t modifiers) override;
    void release() override;

    // Nothing for a key outside the table or a modifier bit other than the four.
    static std::optional<X11Combination> x11Combination(std::uint32_t key, std::uint32_t modifiers);
    // The Mac virtual key code of the key that types `keysym` on an ANSI keyboard.
    static std::optional<std::uint32_t> keyCode(std::uint32_t keysym);

private:
    bool ensureGrab();

    LuneAppSettings& m_settings;
    std::unique_ptr<X11KeyGrab> m_grab;
    std::optional<std::uint32_t> m_currentKey;
    std::optional<std::uint32_t> m_currentModifiers;
    std::function<void()> m_action;
};

} // namespace ferrolune
