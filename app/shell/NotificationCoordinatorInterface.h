#pragma once

namespace ferrolune {

// Decides and delivers system notifications from snapshots of the store.
class NotificationCoordinatorInterface
{
public:
    virtual ~NotificationCoordinatorInterface() = default;

    // TODO(System notifications): the event snapshot and the click router join once the
    // notification events have landed.
    virtual void start() = 0;
    virtual void reconcile() = 0;

protected:
    NotificationCoordinatorInterface() = default;
    NotificationCoordinatorInterface(const NotificationCoordinatorInterface&) = default;
    NotificationCoordinatorInterface& operator=(const NotificationCoordinatorInterface&) = default;
};

} // namespace ferrolune
