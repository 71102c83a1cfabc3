#pragma once

#include "platform/notifications/DesktopNotificationRequest.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

namespace ferrolune {

// A client of org.freedesktop.Notifications on the session bus. Every call is asynchronous and
// gives up after the timeout. Remembers what it showed, so that a click on one of its own
// notifications, from the server that showed it, comes back with the caller's strings; the
// server's signals reach every client, so anything else is ignored.
class DesktopNotifications final : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultTimeoutMilliseconds = 5000;
    // Clicks are accepted for this many of the latest notifications.
    static constexpr qsizetype rememberedNotifications = 256;

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  int timeoutMilliseconds = defaultTimeoutMilliseconds,
                                  QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DesktopNotifications)

    // The server's capabilities; nothing when no server answered in time.
    QCoro::Task<std::optional<QStringList>> capabilities();
    // The server's id for the notification; nothing when it was not accepted.
    QCoro::Task<std::optional<quint32>> notify(DesktopNotificationRequest request);

Q_SIGNALS:
    // The user chose the default action of one of our notifications.
    void activated(const QHash<QString, QString>& userInfo);

private Q_SLOTS:
    void actionInvoked(const QDBusMessage& message);
    void notificationClosed(const QDBusMessage& message);

private:
    struct Shown
    {
        // The unique bus name of the server that showed it.
        QString server;
        QHash<QString, QString> userInfo;
    };

    void remember(quint32 id, const Shown& shown);

    QDBusConnection m_bus;
    int m_timeout;
    QHash<quint32, Shown> m_shown;
    // Oldest first.
    QList<quint32> m_order;
};

} // namespace ferrolune
