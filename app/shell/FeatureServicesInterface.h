#pragma once

#include <QString>

namespace ferrolune {

class NotificationCoordinatorInterface;

// The services behind the optional features (notifications, quick commands, saved terminal
// workspaces) and the pop-out windows, created once over the data directory.
class FeatureServicesInterface
{
public:
    virtual ~FeatureServicesInterface() = default;

    // Only the first call has an effect.
    virtual void configure(const QString& dataDirectory) = 0;
    // Nothing until configured.
    [[nodiscard]] virtual NotificationCoordinatorInterface* notifications() = 0;
    // Graceful stop of running quick commands, when the service exists.
    virtual void stopQuickCommands() = 0;
    // Stops an opening of saved workspaces in progress and says so, when the service exists.
    virtual void cancelWorkspaceOpening() = 0;
    // The saved workspaces are on: the note of a cancellation while they were off goes.
    virtual void resumeWorkspaceOpening() = 0;
    virtual void closeAllPopouts() = 0;
    // The application is ending: the notification coordinator stops, quick commands stop at
    // once and a workspace opening in progress is cancelled.
    virtual void stopForTermination() = 0;
    virtual void updatePopoutAppearance() = 0;

protected:
    FeatureServicesInterface() = default;
    FeatureServicesInterface(const FeatureServicesInterface&) = default;
    FeatureServicesInterface& operator=(const FeatureServicesInterface&) = default;
};

} // namespace ferrolune
