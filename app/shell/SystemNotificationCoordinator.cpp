/*
 * Puts the notification coordinator behind the shell's interface: the periodic passes, the
 * delivery and the clicks are left to it.
 */
#include "app/shell/SystemNotificationCoordinator.h"

namespace ferrolune {

SystemNotificationCoordinator::SystemNotificationCoordinator(
    const QString& dataDirectory, std::unique_ptr<LuneNotificationTransport> transport,
    LuneNotificationEnvironment environment)
    : m_triggers(nullptr), m_coordinator(dataDirectory, std::move(transport), std::move(environment))
{}

void SystemNotificationCoordinator::start(Snapshot snapshot, OpenHandler onOpen)
{
    // The signal is named by text, so renaming passWanted() would break this link at run time, not
    // at compile time.
    m_coordinator.start(std::move(snapshot), std::move(onOpen), {{&m_triggers, SIGNAL(passWanted())}});
}

void SystemNotificationCoordinator::reconcile()
{
    m_coordinator.requestPass();
}

void SystemNotificationCoordinator::stop()
{
    m_coordinator.stop();
}

} // namespace ferrolune
