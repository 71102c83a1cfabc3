/*
 * Forwards the settings window's key registration to the shell's shortcut service and hands its
 * answer back unchanged, keeping no state itself.
 */
#include "app/shell/ShellShortcutRegistrar.h"

#include "app/shell/GlobalShortcutInterface.h"

namespace ferrolune {

ShellShortcutRegistrar::ShellShortcutRegistrar(GlobalShortcutInterface& shortcut, QObject* parent)
    : SettingsShortcutRegistrar(parent), m_shortcut(shortcut)
{}

bool ShellShortcutRegistrar::registerKey(std::uint32_t key, std::uint32_t modifiers)
{
    return m_shortcut.registerKey(key, modifiers);
}

} // namespace ferrolune
