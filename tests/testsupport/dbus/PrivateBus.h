#pragma once

#include <QDBusConnection>
#include <QFile>
#include <QProcess>

namespace ferrolune::test {

// A dbus-daemon of the test's own, standing in for the session or the system bus, with the
// test's connection to it.
class PrivateBus
{
public:
    static inline const QString python = QStringLiteral("/usr/bin/python3");

    // python3-dbusmock, which mocks the services on the bus, is installed.
    static bool hasDbusmock()
    {
        return QFile::exists(python) &&
               QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")}) == 0;
    }

    explicit PrivateBus(QString connectionName) : m_name(std::move(connectionName)) {}
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(m_name);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False when the daemon did not start or could not be reached.
    bool start()
    {
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForReadyRead(10000))
            return false;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        connection = QDBusConnection::connectToBus(address, m_name);
        return connection.isConnected();
    }

    // The environment of a process that should find this bus under `variable`
    // (DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS).
    QProcessEnvironment environment(const QString& variable) const
    {
        QProcessEnvironment result = QProcessEnvironment::systemEnvironment();
        result.insert(variable, address);
        return result;
    }

    QString address;
    QDBusConnection connection{QStringLiteral("unset")};

private:
    QString m_name;
    QProcess m_daemon;
};

} // namespace ferrolune::test
