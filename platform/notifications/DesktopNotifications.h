#pragma once

#include "platform/notifications/DesktopNotificationRequest.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

namespace ferrolune {

// A client of org.freedesktop.Notifications on the session bus. Every call is asynchronous and
// gives up after the timeout. Remembers what it showed, so that a click on one of its own
// notifications, from the server that showed it, comes back with the caller's strings; the
// server's signals reach every client, so anything else is ignored. The server's capabilities
// are asked once per owner of its name and kept until another owner takes the name.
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

    // The server's capabilities; nothing when no server answered in time. A failure is not kept:
    // the next call asks again.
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
    void serverChanged();

    QDBusConnection m_bus;
    int m_timeout;
    QDBusServiceWatcher m_server;
    std::optional<QStringList> m_capabilities;
    // Counts owner changes, so that an answer from a server that has since gone is not kept.
    quint64 m_serverGeneration = 0;
    QHash<quint32, Shown> m_shown;
    // Oldest first.
    QList<quint32> m_order;
};

} // namespace ferrolune
