#pragma once

#include "app/shell/CompactPanelInterface.h"
#include "app/shell/FeatureServicesInterface.h"
#include "app/shell/GlobalShortcutInterface.h"
#include "app/shell/HoverMonitorInterface.h"
#include "app/shell/MainMenuInterface.h"

namespace ferrolune {

// Stand-ins for the parts of later issues: each accepts every call and does nothing. Linux has
// no application menu bar, so the main menu stays this way until key equivalents need it.

class InertMainMenu final : public MainMenuInterface
{
public:
    void configure() override {}
};

// TODO(Shell II): the top-panel window.
class InertCompactPanel final : public CompactPanelInterface
{
public:
    Phase phase() const override { return Phase::resident; }
    bool windowExists() const override { return false; }
    void collapsePreviewSuppressingHover() override {}
    void resetInteractionSuppressingHover() override {}
    void positionAndOrderFront() override {}
    void orderOut() override {}
    void collapse() override {}
    void toggleExpansion() override {}
    void setTitle(const QString&) override {}
    void screenConfigurationChanged() override {}
    void applyAppearance() override {}
    bool checkTopHover() override { return false; }
};

// TODO(Shell III): the X11 key grab and the portal's global shortcuts.
class InertGlobalShortcut final : public GlobalShortcutInterface
{
public:
    void setAction(std::function<void()>) override {}
    bool registerKey(std::uint32_t, std::uint32_t) override { return true; }
};

// TODO(Shell II): the pointer sampler near the top edge.
class InertHoverMonitor final : public HoverMonitorInterface
{
public:
    void start(Sample) override {}
    void stop() override {}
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
    void updatePopoutAppearance() override {}
};

} // namespace ferrolune
