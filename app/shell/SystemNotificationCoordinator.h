#pragma once

#include "app/notifications/LuneNotificationCoordinator.h"
#include "app/notifications/LuneNotificationTriggers.h"
#include "app/shell/NotificationCoordinatorInterface.h"

namespace ferrolune {

// The desktop's notifications behind the shell's coordinator seam: the delegate's wake already
// asks for a pass, so the triggers here follow only the login session and activation.
class SystemNotificationCoordinator final : public NotificationCoordinatorInterface
{
public:
    SystemNotificationCoordinator(const QString& dataDirectory,
                                  std::unique_ptr<LuneNotificationTransport> transport,
                                  LuneNotificationEnvironment environment);
    Q_DISABLE_COPY_MOVE(SystemNotificationCoordinator)

    void start(Snapshot snapshot, OpenHandler onOpen) override;
    void reconcile() override;
    void stop() override;

    LuneNotificationCoordinator& coordinator() { return m_coordinator; }

private:
    LuneNotificationTriggers m_triggers;
    LuneNotificationCoordinator m_coordinator;
};

} // namespace ferrolune
