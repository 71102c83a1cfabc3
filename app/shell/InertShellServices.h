#pragma once

#include "app/shell/FeatureServicesInterface.h"
#include "app/shell/NotificationCoordinatorInterface.h"

namespace ferrolune {

// Stand-ins for the parts of later issues: each accepts every call and does nothing.

// TODO(System notifications): the coordinator that delivers notifications.
class InertNotificationCoordinator final : public NotificationCoordinatorInterface
{
public:
    void start(Snapshot, OpenHandler) override {}
    void reconcile() override {}
};

// For tests of the shell that need no feature services.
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
