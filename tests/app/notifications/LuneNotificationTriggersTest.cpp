#include "app/notifications/LuneNotificationTriggers.h"

#include "tests/app/notifications/NotificationTestApplication.h"
#include "tests/testsupport/dbus/PrivateBus.h"
#include "testsupport/RequiredComponent.h"

#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace luneNotificationTriggersTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

const QString sessionPath = u"/org/freedesktop/login1/session/auto"_s;

// logind mocked on a private bus standing in for the system bus.
class LuneNotificationTriggersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureNotificationApplication();
        FERROLUNE_REQUIRE_COMPONENT(PrivateBus::hasDbusmock(),
                                    "python3-dbusmock is not installed (scripts/setup installs it)");
        ASSERT_TRUE(bus.start());
        logind.setProcessEnvironment(bus.environment(u"DBUS_SYSTEM_BUS_ADDRESS"_s));
        logind.start(PrivateBus::python, {u"-m"_s, u"dbusmock"_s, u"--template"_s, u"logind"_s});
        ASSERT_TRUE(waitUntil([this] {
            return connection.interface()->isServiceRegistered(u"org.freedesktop.login1"_s).value();
        }));
        const QDBusMessage added = mock(u"/org/freedesktop/login1"_s, u"AddSession"_s,
                                        {u"auto"_s, u"seat0"_s, 1000u, u"user"_s, true});
        ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    }

    void TearDown() override
    {
        logind.kill();
        logind.waitForFinished();
    }

    QDBusMessage mock(const QString& path, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s, path,
                                                           u"org.freedesktop.DBus.Mock"_s, method);
        call.setArguments(arguments);
        return connection.call(call);
    }

    void announceActive(bool active)
    {
        const QVariantMap changed{{u"Active"_s, active}};
        mock(sessionPath, u"EmitSignal"_s,
             {u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, u"sa{sv}as"_s,
              QVariantList{QVariant::fromValue(QDBusVariant(u"org.freedesktop.login1.Session"_s)),
                           QVariant::fromValue(QDBusVariant(changed)),
                           QVariant::fromValue(QDBusVariant(QStringList()))}});
    }

    PrivateBus bus{u"triggers-test"_s};
    QDBusConnection& connection = bus.connection;
    QProcess logind;
};

TEST_F(LuneNotificationTriggersTest, TheSessionTurningActiveAsksForAPass)
{
    LuneNotificationTriggers triggers(nullptr, connection);
    QSignalSpy wanted(&triggers, &LuneNotificationTriggers::passWanted);
    // The session's path is looked up first; announce until the subscription is in place.
    ASSERT_TRUE(waitUntil([&] {
        announceActive(true);
        return wanted.wait(100);
    }));
    wanted.clear();
    announceActive(false);
    EXPECT_FALSE(wanted.wait(200));
}

} // namespace

} // namespace luneNotificationTriggersTest
