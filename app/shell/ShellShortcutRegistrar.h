#pragma once

#include "app/settings/SettingsShortcutRegistrar.h"

namespace ferrolune {

class GlobalShortcutInterface;

// The settings window's hot key: the application's global shortcut.
class ShellShortcutRegistrar final : public SettingsShortcutRegistrar
{
    Q_OBJECT

public:
    explicit ShellShortcutRegistrar(GlobalShortcutInterface& shortcut, QObject* parent = nullptr);

    bool registerKey(std::uint32_t key, std::uint32_t modifiers) override;

private:
    GlobalShortcutInterface& m_shortcut;
};

} // namespace ferrolune
