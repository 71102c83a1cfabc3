#pragma once

#include "app/shell/AlertPresenter.h"
#include "app/shell/CompactPanelInterface.h"
#include "app/shell/FeatureServicesInterface.h"
#include "app/shell/GlobalShortcutInterface.h"
#include "app/shell/HoverMonitorInterface.h"
#include "app/shell/MainMenuInterface.h"
#include "app/shell/StatusItemInterface.h"
#include "app/shell/WorkbenchPresenterInterface.h"

#include <memory>

namespace ferrolune {

// The surfaces and services the application delegate drives; main assembles the real ones,
// tests recording fakes. Parts of later issues are do-nothing stand-ins until they land.
struct ShellServices
{
    std::unique_ptr<AlertPresenter> alerts;
    std::unique_ptr<MainMenuInterface> mainMenu;
    std::unique_ptr<WorkbenchPresenterInterface> workbench;
    std::unique_ptr<StatusItemInterface> statusItem;
    std::unique_ptr<CompactPanelInterface> compactPanel;
    std::unique_ptr<GlobalShortcutInterface> globalShortcut;
    std::unique_ptr<HoverMonitorInterface> hoverMonitor;
    std::unique_ptr<FeatureServicesInterface> featureServices;
};

} // namespace ferrolune
