#pragma once

#include "testsupport/dbus/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

namespace ferrolune::test {

// python3-dbusmock's notification server on a private bus, logging the calls it receives.
class MockNotificationServer
{
public:
    static inline const QString name = QStringLiteral("org.freedesktop.Notifications");

    MockNotificationServer(PrivateBus& bus, QString logPath) : m_bus(bus), m_logPath(std::move(logPath)) {}
    ~MockNotificationServer()
    {
        m_server.kill();
        m_server.waitForFinished();
    }
    MockNotificationServer(const MockNotificationServer&) = delete;
    MockNotificationServer& operator=(const MockNotificationServer&) = delete;

    // False when it did not appear on the bus within 10 s.
    bool start(const QString& capabilities = QStringLiteral("body actions"))
    {
        m_server.setProcessEnvironment(m_bus.environment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        m_server.start(PrivateBus::python,
                       {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                        QStringLiteral("notification_daemon"), QStringLiteral("-l"), m_logPath,
                        QStringLiteral("-p"),
                        QStringLiteral("{\"capabilities\": \"%1\"}").arg(capabilities)});
        return QTest::qWaitFor(
            [this] { return m_bus.connection.interface()->isServiceRegistered(name).value(); }, 10000);
    }

    int notifyCount() const
    {
        QFile log(m_logPath);
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count(" Notify ")) : 0;
    }

    // The server reports a click on its notification `id`; false when the call failed.
    bool click(quint32 id)
    {
        QDBusMessage invoked = QDBusMessage::createMethodCall(
            name, QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
        invoked.setArguments({name, QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                              QVariantList{QVariant::fromValue(QDBusVariant(id)),
                                           QVariant::fromValue(QDBusVariant(QStringLiteral("default")))}});
        return m_bus.connection.call(invoked).type() == QDBusMessage::ReplyMessage;
    }

private:
    PrivateBus& m_bus;
    QString m_logPath;
    QProcess m_server;
};

} // namespace ferrolune::test
