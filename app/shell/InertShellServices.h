#pragma once

#include "app/shell/FeatureServicesInterface.h"

namespace ferrolune {

// Stand-ins for the parts of later issues: each accepts every call and does nothing.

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
