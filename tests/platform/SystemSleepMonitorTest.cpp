/*
 * Checks that the sleep monitor holds a delay lock at logind while the system is awake, lets go of
 * it for sleep and takes it back on waking. The fixture starts its own bus daemon, connects to it
 * by the address the daemon prints, and can put a mocked logind on it. Tests emit PrepareForSleep
 * through the mock and ask it which inhibitors exist, so the lock is seen from logind's side as
 * well as the monitor's. Signals arrive through the event loop, so checks after one wait for a
 * condition.
 */
#include "platform/SystemSleepMonitor.h"

#include "testsupport/RequiredComponent.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace ferrolune::systemSleepMonitorTest {
namespace {

using namespace Qt::StringLiterals;

// Python's own interpreter, where Debian installs python3-dbusmock.
const QString python = u"/usr/bin/python3"_s;

void ensureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // QCoreApplication refers to these for as long as it lives, so they cannot be ordinary locals.
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Runs the event loop until `done` holds or 10 s passed.
bool waitUntil(const std::function<bool()>& done)
{
    // The deadline is looked at only after the condition has failed, so a condition that already
    // holds succeeds without running the loop.
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A private bus standing in for the system bus, with logind mocked on it.
class SystemSleepMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        FERROLUNE_REQUIRE_COMPONENT(QFile::exists(python) &&
                                        QProcess::execute(python, {u"-c"_s, u"import dbusmock"_s}) == 0,
                                    "python3-dbusmock is not installed (scripts/setup installs it)");
        // With --nofork the daemon stays this process's direct child, so killing it in TearDown
        // really ends it. It prints its address on standard output, which is read below.
        bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        ASSERT_TRUE(bus.waitForReadyRead(10000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // The connection is registered under this name, and TearDown has to use the same one to
        // drop it.
        connection = QDBusConnection::connectToBus(address, u"sleep-monitor-test"_s);
        ASSERT_TRUE(connection.isConnected());
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(u"sleep-monitor-test"_s);
        // The mock is stopped before the bus it is connected to.
        for (QProcess* process : {&logind, &bus}) {
            process->kill();
            process->waitForFinished();
        }
    }

    void startLogind()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The mock looks for logind's usual place, the system bus, so that address is pointed at
        // the private daemon.
        environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, address);
        logind.setProcessEnvironment(environment);
        logind.start(python, {u"-m"_s, u"dbusmock"_s, u"--template"_s, u"logind"_s});
        // A monitor started before the name is registered would find no logind.
        ASSERT_TRUE(waitUntil([this] {
            return connection.interface()->isServiceRegistered(u"org.freedesktop.login1"_s).value();
        }));
    }

    QDBusMessage logindCall(const QString& interface, const QString& method,
                            const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s,
                                                           u"/org/freedesktop/login1"_s, interface, method);
        call.setArguments(arguments);
        return connection.call(call);
    }

    // The modes of the inhibitors logind holds for sleep.
    QStringList sleepInhibitors()
    {
        const QDBusMessage reply = logindCall(u"org.freedesktop.login1.Manager"_s, u"ListInhibitors"_s);
        QStringList modes;
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            // The fields have to be read in the order of the structure, including those that are
            // not used, or the next ones would be misread.
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            // Only a lock on sleep alone counts; one that also covers something else, such as
            // "shutdown:sleep", does not match.
            if (what == u"sleep"_s)
                modes.append(mode);
        }
        list.endArray();
        return modes;
    }

    void emitPrepareForSleep(bool sleeping)
    {
        logindCall(u"org.freedesktop.DBus.Mock"_s, u"EmitSignal"_s,
                   {u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, u"b"_s,
                    QVariantList{QVariant::fromValue(QDBusVariant(sleeping))}});
    }

    QProcess bus;
    QProcess logind;
    QString address;
    // A placeholder, since the class needs a name to be constructed; SetUp replaces it with the
    // real connection.
    QDBusConnection connection{u"unset"_s};
};

TEST_F(SystemSleepMonitorTest, HoldsTheDelayLockOnlyWhileAwake)
{
    startLogind();
    SystemSleepMonitor monitor(connection);
    QStringList locksWhileStopping;
    int wakes = 0;
    // The inhibitors are read inside the handler, by a blocking call, to show that the lock still
    // delays sleep while listeners do their work.
    QObject::connect(&monitor, &SystemSleepMonitor::willSleep,
                     [&] { locksWhileStopping = sleepInhibitors(); });
    QObject::connect(&monitor, &SystemSleepMonitor::didWake, [&] { ++wakes; });

    ASSERT_TRUE(monitor.start());
    EXPECT_EQ(sleepInhibitors(), QStringList{u"delay"_s});

    emitPrepareForSleep(true);
    // If the lock were released before the handler ran, the list would stay empty and this wait
    // would time out.
    ASSERT_TRUE(waitUntil([&] { return !locksWhileStopping.isEmpty(); }));
    EXPECT_EQ(locksWhileStopping, QStringList{u"delay"_s});
    // The release comes after the handler and reaches logind on its own time, so the list is
    // polled until it is empty.
    EXPECT_TRUE(waitUntil([&] { return sleepInhibitors().isEmpty(); }));
    EXPECT_FALSE(monitor.holdsInhibitor());

    emitPrepareForSleep(false);
    ASSERT_TRUE(waitUntil([&] { return wakes == 1; }));
    EXPECT_TRUE(monitor.holdsInhibitor());
    // Exactly one entry shows that the lock was taken again once, with no earlier one left over.
    EXPECT_EQ(sleepInhibitors(), QStringList{u"delay"_s});
}

TEST_F(SystemSleepMonitorTest, StaysSilentWithoutLogind)
{
    // The bus is running but startLogind() was not called, so the service has no owner and start()
    // reports failure instead of holding a lock.
    SystemSleepMonitor monitor(connection);
    EXPECT_FALSE(monitor.start());
    EXPECT_FALSE(monitor.holdsInhibitor());
}

} // namespace
} // namespace ferrolune::systemSleepMonitorTest
