#pragma once

#include <cstdint>
#include <functional>

namespace ferrolune {

// The global hot key that toggles the top panel.
class GlobalShortcutInterface
{
public:
    virtual ~GlobalShortcutInterface() = default;

    virtual void setAction(std::function<void()> action) = 0;
    // False when the key could not be taken; the settings window shows why.
    virtual bool registerKey(std::uint32_t key, std::uint32_t modifiers) = 0;
    // While a new shortcut is recorded the current one must not toggle the panel: a press that
    // still reaches the application goes to `pressed` instead. Registering goes on as before.
    virtual void suspend(std::function<void()> pressed) = 0;
    // The current shortcut toggles the panel again.
    virtual void resume() = 0;
    // Gives the key back and forgets it; the application is ending.
    virtual void release() = 0;

protected:
    GlobalShortcutInterface() = default;
    GlobalShortcutInterface(const GlobalShortcutInterface&) = default;
    GlobalShortcutInterface& operator=(const GlobalShortcutInterface&) = default;
};

} // namespace ferrolune
