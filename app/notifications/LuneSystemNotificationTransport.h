#pragma once

#include "app/notifications/LuneNotificationTransport.h"
#include "platform/notifications/DesktopNotifications.h"

#include <QDBusConnection>
#include <memory>

namespace ferrolune {

// Notifications through the desktop's org.freedesktop.Notifications server. The server
// neither prompts nor tells whether it shows anything: one that answers counts as authorized,
// with sound when it lists the capability.
class LuneSystemNotificationTransport final : public LuneNotificationTransport
{
public:
    static inline const QString desktopEntry = QStringLiteral("ferrolune");

    explicit LuneSystemNotificationTransport(
        QDBusConnection bus = QDBusConnection::sessionBus(),
        int timeoutMilliseconds = DesktopNotifications::defaultTimeoutMilliseconds);

    QCoro::Task<LuneNotificationAuthorization> settings() override;
    QCoro::Task<> submit(LuneNotificationEvent event, QString body, bool sound) override;
    // No prompt exists here: whether a server answers.
    QCoro::Task<bool> requestAuthorization() override;
    void setClickHandler(ClickHandler handler) override;

private:
    std::unique_ptr<DesktopNotifications> m_desktop;
    ClickHandler m_handler;
};

} // namespace ferrolune
