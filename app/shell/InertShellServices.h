#pragma once

#include "app/shell/FeatureServicesInterface.h"
#include "app/shell/GlobalShortcutInterface.h"
#include "app/shell/MainMenuInterface.h"

namespace ferrolune {

// Stand-ins for the parts of later issues: each accepts every call and does nothing. Linux has
// no application menu bar, so the main menu stays this way until key equivalents need it.

class InertMainMenu final : public MainMenuInterface
{
public:
    void configure() override {}
};

// TODO(Shell III): the X11 key grab and the portal's global shortcuts.
class InertGlobalShortcut final : public GlobalShortcutInterface
{
public:
    void setAction(std::function<void()>) override {}
    bool registerKey(std::uint32_t, std::uint32_t) override { return true; }
    void release() override {}
};

// TODO(Shell III): notifications, quick commands, saved workspaces and pop-out windows.
class InertFeatureServices final : public FeatureServicesInterface
{
public:
    void configure(const QString&) override {}
    NotificationCoordinatorInterface* notifications() override { return nullptr; }
    void stopQuickCommands() override {}
    void cancelWorkspaceOpening() override {}
    void closeAllPopouts() override {}
    void stopForTermination() override {}
    void updatePopoutAppearance() override {}
};

} // namespace ferrolune
