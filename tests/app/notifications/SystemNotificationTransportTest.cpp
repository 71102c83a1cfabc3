#include "app/notifications/LuneNotificationCoordinator.h"
#include "app/notifications/LuneSystemNotificationTransport.h"
#include "app/notifications/NotificationSettingsModel.h"
#include "core/notifications/LuneNotificationRepository.h"
#include "tests/app/notifications/NotificationTestApplication.h"
#include "tests/core/storage/ScopedLanguage.h"
#include "tests/testsupport/dbus/PrivateBus.h"
#include "testsupport/RequiredComponent.h"
#include "testsupport/TemporaryDirectory.h"

#include <QCoroCore>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace systemNotificationTransportTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Kind = LuneNotificationKind;

namespace {

const QString serverName = u"org.freedesktop.Notifications"_s;
const QString serverPath = u"/org/freedesktop/Notifications"_s;
constexpr Instant noon = 739713600;

// A private session bus with a mock notification server on it, and the coordinator over the
// real transport.
class SystemNotificationTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureNotificationApplication();
        FERROLUNE_REQUIRE_COMPONENT(PrivateBus::hasDbusmock(),
                                    "python3-dbusmock is not installed (scripts/setup installs it)");
        ASSERT_TRUE(bus.start());
        LuneNotificationRepository repository(QString::fromStdString(directory.path()));
        auto [preferences, ledger] = repository.load();
        preferences.enabled = true;
        preferences.quietEnabled = false;
        ledger.hasBaseline = true;
        ledger.observationStartedAt = noon - 3600;
        repository.savePreferences(preferences);
        repository.saveLedger(ledger);
    }

    void TearDown() override
    {
        coordinator.reset();
        QDBusConnection::disconnectFromBus(u"other-sender"_s);
        server.kill();
        server.waitForFinished();
    }

    QProcessEnvironment onBus() const { return bus.environment(u"DBUS_SESSION_BUS_ADDRESS"_s); }

    void startServer(const QString& capabilities)
    {
        server.setProcessEnvironment(onBus());
        server.start(PrivateBus::python,
                     {u"-m"_s, u"dbusmock"_s, u"--template"_s, u"notification_daemon"_s, u"-l"_s, logPath(),
                      u"-p"_s, u"{\"capabilities\": \"%1\"}"_s.arg(capabilities)});
        waitForServer();
    }

    void waitForServer()
    {
        ASSERT_TRUE(
            waitUntil([this] { return connection.interface()->isServiceRegistered(serverName).value(); }));
    }

    void makeCoordinator(int timeoutMilliseconds = DesktopNotifications::defaultTimeoutMilliseconds)
    {
        LuneNotificationEnvironment environment;
        environment.now = [] { return noon; };
        environment.calendar = [] { return QTimeZone::utc(); };
        coordinator = std::make_unique<LuneNotificationCoordinator>(
            QString::fromStdString(directory.path()),
            std::make_unique<LuneSystemNotificationTransport>(connection, timeoutMilliseconds), environment);
        coordinator->start([this] { return events; },
                           [this](std::optional<LuneNotificationTarget> target) { opened.append(target); });
        waitUntil([this] { return !coordinator->reconciling(); });
    }

    // The calls of one method the server logged, without their time stamps.
    QStringList loggedCalls(const QString& method) const
    {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList calls;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QString call = QString::fromUtf8(line).section(u' ', 1);
            if (call == method || call.startsWith(method + u' '))
                calls.append(call);
        }
        return calls;
    }

    QStringList notifyCalls() const { return loggedCalls(u"Notify"_s); }

    void stopServer()
    {
        server.kill();
        server.waitForFinished();
        ASSERT_TRUE(
            waitUntil([this] { return !connection.interface()->isServiceRegistered(serverName).value(); }));
    }

    void emitFromServer(const QString& name, const QString& signature, const QVariantList& arguments)
    {
        QVariantList wrapped;
        for (const QVariant& argument : arguments)
            wrapped.append(QVariant::fromValue(QDBusVariant(argument)));
        QDBusMessage call = QDBusMessage::createMethodCall(serverName, serverPath,
                                                           u"org.freedesktop.DBus.Mock"_s, u"EmitSignal"_s);
        call.setArguments({serverName, name, signature, wrapped});
        ASSERT_EQ(connection.call(call).type(), QDBusMessage::ReplyMessage);
    }

    QString logPath() const { return QString::fromStdString(directory.file("server.log")); }

    TemporaryDirectory directory;
    PrivateBus bus{u"notification-test"_s};
    QDBusConnection& connection = bus.connection;
    QProcess server;
    QList<LuneNotificationEvent> events{{Kind::continuityDue, u"record-1"_s, u"1"_s, noon - 60, false}};
    QList<std::optional<LuneNotificationTarget>> opened;
    std::unique_ptr<LuneNotificationCoordinator> coordinator;
};

TEST_F(SystemNotificationTransportTest, NotifyCarriesTheBodyTheOpenActionAndTheSoundHint)
{
    struct Case
    {
        LuneLanguage language;
        QString capabilities;
        QString expected;
    };
    const Case cases[] = {
        {LuneLanguage::simplifiedChinese, u"body actions sound"_s,
         uR"(Notify "Ferrolune" 0 "ferrolune" "Ferrolune" "到了回看进度的时间，打开“接着做”查看。" ["default", "打开工作台"] {"desktop-entry": "ferrolune", "sound-name": "message-new-instant"} -1)"_s},
        {LuneLanguage::english, u"body actions"_s,
         uR"(Notify "Ferrolune" 0 "ferrolune" "Ferrolune" "Time to check your progress. Open “Pick up later” to view it." ["default", "Open Workspace"] {"desktop-entry": "ferrolune", "suppress-sound": True} -1)"_s},
    };
    for (const Case& c : cases) {
        const ScopedLanguage language(c.language);
        startServer(c.capabilities);
        makeCoordinator();
        ASSERT_TRUE(waitUntil([this] { return !notifyCalls().isEmpty(); }));
        EXPECT_EQ(notifyCalls(), QStringList{c.expected});
        coordinator.reset();
        stopServer();
        QFile::remove(logPath());
        QFile::remove(QString::fromStdString(directory.file("system-notification-ledger.json")));
    }
}

TEST_F(SystemNotificationTransportTest, OnlyTheDefaultActionOfOurNotificationFromItsServerOpens)
{
    startServer(u"body actions sound"_s);
    makeCoordinator();
    ASSERT_TRUE(waitUntil([this] { return notifyCalls().size() == 1; }));

    // The same signals from another client of the bus.
    QDBusConnection other = QDBusConnection::connectToBus(bus.address, u"other-sender"_s);
    QDBusMessage forged = QDBusMessage::createSignal(serverPath, serverName, u"ActionInvoked"_s);
    forged.setArguments({quint32(1), u"default"_s});
    ASSERT_TRUE(other.send(forged));
    other.interface()->isServiceRegistered(serverName);
    emitFromServer(u"ActionInvoked"_s, u"us"_s, {quint32(1), u"dismiss"_s});
    emitFromServer(u"ActionInvoked"_s, u"us"_s, {quint32(7), u"default"_s});
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(opened.isEmpty());
    emitFromServer(u"ActionInvoked"_s, u"us"_s, {quint32(1), u"default"_s});
    ASSERT_TRUE(waitUntil([this] { return !opened.isEmpty(); }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (LuneNotificationTarget{Kind::continuityDue, u"record-1"_s}));

    // Closed: the id no longer opens anything, and the next valid click is the only one that counts.
    emitFromServer(u"NotificationClosed"_s, u"uu"_s, {quint32(1), quint32(2)});
    emitFromServer(u"ActionInvoked"_s, u"us"_s, {quint32(1), u"default"_s});
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(opened.size(), 1);
    events.append({Kind::completed, u"session-1"_s, u"2"_s, noon - 30, false});
    QCoro::waitFor(coordinator->reconcile());
    ASSERT_TRUE(waitUntil([this] { return notifyCalls().size() == 2; }));
    emitFromServer(u"ActionInvoked"_s, u"us"_s, {quint32(2), u"default"_s});
    ASSERT_TRUE(waitUntil([this] { return opened.size() == 2; }));
    EXPECT_EQ(opened.last(), (LuneNotificationTarget{Kind::completed, u"session-1"_s}));
}

TEST_F(SystemNotificationTransportTest, ARecordReplacedUnderneathOpensNothingSpecific)
{
    startServer(u"body actions sound"_s);
    makeCoordinator();
    ASSERT_TRUE(waitUntil([this] { return notifyCalls().size() == 1; }));
    // Another copy of the application replaced the ledger; a reload forgets the delivered key.
    LuneNotificationRepository repository(QString::fromStdString(directory.path()));
    auto [preferences, ledger] = repository.load();
    ledger.consumed.clear();
    repository.saveLedger(ledger);
    coordinator->reloadStorage();
    emitFromServer(u"ActionInvoked"_s, u"us"_s, {quint32(1), u"default"_s});
    ASSERT_TRUE(waitUntil([this] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first(), std::nullopt);
}

TEST_F(SystemNotificationTransportTest, WithoutAServerEventsWaitUntilOneAppears)
{
    makeCoordinator();
    EXPECT_EQ(coordinator->authorizationLabel(), u"未检测到系统通知服务"_s);
    EXPECT_TRUE(coordinator->ledger().consumed.isEmpty());

    startServer(u"body actions"_s);
    QCoro::waitFor(coordinator->reconcile());
    ASSERT_TRUE(waitUntil([this] { return notifyCalls().size() == 1; }));
    EXPECT_EQ(coordinator->authorizationLabel(), u"系统已授权"_s);
    EXPECT_EQ(coordinator->soundAuthorizationLabel(), u"系统音效未开启"_s);
}

TEST_F(SystemNotificationTransportTest, CapabilitiesAreAskedOncePerOwnerOfTheServerName)
{
    const auto passes = [this] {
        for (int pass = 0; pass < 4; ++pass) {
            QCoro::waitFor(coordinator->reconcile());
            QCoro::waitFor(coordinator->refreshAuthorization());
        }
    };
    startServer(u"body actions sound"_s);
    makeCoordinator();
    passes();
    EXPECT_EQ(loggedCalls(u"GetCapabilities"_s).size(), 1);
    EXPECT_EQ(coordinator->soundAuthorizationLabel(), u"系统允许音效"_s);

    // Another server takes the name: its answer replaces the kept one, once.
    QDBusServiceWatcher watcher(serverName, connection, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    stopServer();
    QFile::remove(logPath());
    startServer(u"body actions"_s);
    ASSERT_TRUE(registered.count() > 0 || registered.wait());
    passes();
    EXPECT_EQ(loggedCalls(u"GetCapabilities"_s).size(), 1);
    EXPECT_EQ(coordinator->soundAuthorizationLabel(), u"系统音效未开启"_s);
}

TEST_F(SystemNotificationTransportTest, ASilentServerEndsThePassAtTheTimeout)
{
    // Holds the name and never answers.
    server.setProcessEnvironment(onBus());
    server.start(PrivateBus::python, {u"-c"_s, u"import dbus, time\n"
                                               u"bus = dbus.SessionBus()\n"
                                               u"bus.request_name('org.freedesktop.Notifications')\n"
                                               u"time.sleep(60)\n"_s});
    waitForServer();
    makeCoordinator(300);
    EXPECT_FALSE(coordinator->reconciling());
    EXPECT_EQ(coordinator->authorizationLabel(), u"未检测到系统通知服务"_s);
}

TEST_F(SystemNotificationTransportTest, ThePermissionButtonAsksTheServerAndShowsItsAnswer)
{
    startServer(u"body actions sound"_s);
    coordinator = std::make_unique<LuneNotificationCoordinator>(
        QString::fromStdString(directory.path()),
        std::make_unique<LuneSystemNotificationTransport>(connection));
    NotificationSettingsModel model;
    model.setCoordinator(coordinator.get());
    // The reply can be in before the call returns, so record each state the model announces.
    QList<bool> requesting;
    QObject::connect(&model, &NotificationSettingsModel::changed, &model,
                     [&] { requesting.append(model.requestingAuthorization()); });
    model.requestAuthorization();
    ASSERT_TRUE(waitUntil([&model] { return !model.requestingAuthorization(); }));
    EXPECT_TRUE(requesting.contains(true));
    EXPECT_FALSE(requesting.last());
    EXPECT_EQ(model.authorizationLabel(), u"系统已授权"_s);
    EXPECT_EQ(model.deliveryError(), QString());
}

} // namespace

} // namespace systemNotificationTransportTest
