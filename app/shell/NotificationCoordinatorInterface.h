#pragma once

#include "core/notifications/LuneNotificationEvent.h"
#include "core/notifications/LuneNotificationTarget.h"

#include <functional>
#include <optional>

namespace ferrolune {

// Decides and delivers system notifications from snapshots of the store.
class NotificationCoordinatorInterface
{
public:
    // The notifiable occurrences that exist now.
    using Snapshot = std::function<QList<LuneNotificationEvent>()>;
    // A delivered notification was clicked; none when it carried no known target.
    using OpenHandler = std::function<void(std::optional<LuneNotificationTarget>)>;

    virtual ~NotificationCoordinatorInterface() = default;

    virtual void start(Snapshot snapshot, OpenHandler onOpen) = 0;
    virtual void reconcile() = 0;
    // Ends the periodic passes; the application is ending.
    virtual void stop() = 0;

protected:
    NotificationCoordinatorInterface() = default;
    NotificationCoordinatorInterface(const NotificationCoordinatorInterface&) = default;
    NotificationCoordinatorInterface& operator=(const NotificationCoordinatorInterface&) = default;
};

} // namespace ferrolune
