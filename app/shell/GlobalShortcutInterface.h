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
    // Gives the key back and forgets it; the application is ending.
    virtual void release() = 0;

protected:
    GlobalShortcutInterface() = default;
    GlobalShortcutInterface(const GlobalShortcutInterface&) = default;
    GlobalShortcutInterface& operator=(const GlobalShortcutInterface&) = default;
};

} // namespace ferrolune
