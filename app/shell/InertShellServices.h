#pragma once

#include "app/shell/FeatureServicesInterface.h"
#include "app/shell/GlobalShortcutInterface.h"

namespace ferrolune {

// Stand-ins for the parts of later issues: each accepts every call and does nothing.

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
