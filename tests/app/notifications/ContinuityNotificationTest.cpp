/*
 * Follows continuity events from the snapshot that builds them, through the coordinator and the
 * real transport, to a mock notification server on a private bus, and back again as a click. The
 * fixture prepares the bus, the saved preferences and the server; each test builds its events and
 * then starts the coordinator itself. The server counts what arrives, and clicks end up in
 * `opened`. Both tests finish with one more pass that must leave the count at one.
 */
#include "app/notifications/LuneNotificationCoordinator.h"
#include "app/notifications/LuneSystemNotificationTransport.h"
#include "core/continuity/IdleProjectDetector.h"
#include "core/continuity/ReminderInbox.h"
#include "core/notifications/LuneNotificationRepository.h"
#include "core/notifications/NotificationEventSnapshot.h"
#include "tests/app/notifications/NotificationTestApplication.h"
#include "tests/testsupport/dbus/MockNotificationServer.h"
#include "testsupport/RequiredComponent.h"
#include "testsupport/TemporaryDirectory.h"

#include <QCoroCore>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace continuityNotificationTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// In seconds, like the 86400 a day used below. The events, the snapshots and the coordinator share
// this one "now", so no result depends on the real clock.
constexpr Instant noon = 739713600;

// The events the application builds for one project of a temporary home, quiet for 20 days.
QList<LuneNotificationEvent> idleEvents()
{
    AgentSession session;
    session.id = u"s"_s;
    session.title = u"Refactor"_s;
    session.provider = AgentProvider::claude;
    session.phase = SessionPhase::turnEnded;
    // 20 days is 1,728,000 seconds, well past the threshold of 7 days set below, so the detector
    // counts the project as idle.
    session.updatedAt = noon - 20 * 86400;
    // withWorkspace() returns the changed session, so its result has to be assigned. The paths are
    // plain text here; no such directory is created.
    session = session.withWorkspace(u"/tmp/home.t1/code/app"_s, u"/tmp/home.t1"_s);
    NotificationEventSnapshot::State state;
    state.preferences.quietHoursEnabled = false;
    state.idleThresholdDays = 7;
    state.idleProjects = IdleProjectDetector().idleProjects({session}, {}, state.idleThresholdDays, noon);
    state.now = noon;
    state.calendar = QTimeZone::utc();
    return NotificationEventSnapshot::events(state);
}

// A mock notification server on a private bus, and the coordinator over the real transport.
class ContinuityNotificationTest : public ::testing::Test
{
protected:
    // The preferences are on disk before any coordinator exists, because a test constructs its
    // coordinator over this directory later on.
    void SetUp() override
    {
        ensureNotificationApplication();
        FERROLUNE_REQUIRE_COMPONENT(PrivateBus::hasDbusmock(),
                                    "python3-dbusmock is not installed (scripts/setup installs it)");
        ASSERT_TRUE(bus.start());
        LuneNotificationRepository repository(QString::fromStdString(directory.path()));
        // Only the preferences are written back, so the ledger has no baseline yet and the first
        // pass takes one. The events of these tests are still shown in that pass, unlike events
        // about sessions.
        auto [preferences, ledger] = repository.load();
        preferences.enabled = true;
        preferences.quietEnabled = false;
        repository.savePreferences(preferences);
        ASSERT_TRUE(server.start());
    }

    // The coordinator goes first, while the bus, the server and the `opened` list its click
    // handler appends to are still there.
    void TearDown() override { coordinator.reset(); }

    void startCoordinator(std::function<QList<LuneNotificationEvent>()> snapshot)
    {
        LuneNotificationEnvironment environment;
        environment.now = [] { return noon; };
        environment.calendar = [] { return QTimeZone::utc(); };
        // The transport gets the private connection, so nothing shows up on the desktop of whoever
        // runs the tests.
        coordinator = std::make_unique<LuneNotificationCoordinator>(
            QString::fromStdString(directory.path()),
            std::make_unique<LuneSystemNotificationTransport>(bus.connection), environment);
        coordinator->start(std::move(snapshot),
                           [this](std::optional<LuneNotificationTarget> target) { opened.append(target); });
    }

    // The server reports a click on the first notification.
    void clickFirst()
    {
        // The server knows notifications by number, and 1 is the first. The click travels back
        // over the bus, so the target arrives some time after click() has returned.
        ASSERT_TRUE(server.click(1));
        ASSERT_TRUE(waitUntil([this] { return !opened.isEmpty(); }));
    }

    int notifyCount() const { return server.notifyCount(); }

    QString logPath() const { return QString::fromStdString(directory.file("server.log")); }

    // Members are initialised in this order: the server's initialiser takes the bus and calls
    // logPath(), which reads the directory, so both must be declared before it.
    TemporaryDirectory directory;
    PrivateBus bus{u"continuity-notification-test"_s};
    MockNotificationServer server{bus, logPath()};
    std::unique_ptr<LuneNotificationCoordinator> coordinator;
    QList<std::optional<LuneNotificationTarget>> opened;
};

TEST_F(ContinuityNotificationTest, AProjectIdleForTwentyDaysIsNotifiedOnceAndItsClickOpensIt)
{
    const QList<LuneNotificationEvent> events = idleEvents();
    // Fatal, because constFirst() needs an entry.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.constFirst().kind, LuneNotificationKind::idleProjects);

    startCoordinator([events] { return events; });
    ASSERT_TRUE(waitUntil([this] { return notifyCount() == 1; }));
    EXPECT_EQ(coordinator->ledger().consumed.size(), 1);

    // The next pass finds the occurrence consumed.
    QCoro::waitFor(coordinator->reconcile());
    // The condition can't become true, so this just runs the event loop for 200 ms and gives an
    // unwanted second notification time to arrive.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(notifyCount(), 1);

    clickFirst();
    // The target carries the fixed source id for idle projects and not the name of the project.
    EXPECT_EQ(opened.constFirst(), (LuneNotificationTarget{LuneNotificationKind::idleProjects,
                                                           LuneNotificationEvent::idleProjectsSourceID}));
}

// A reminder for T: after T one notification whose click names its record; handling it writes
// the acknowledgement, and the next pass has nothing to send.
TEST_F(ContinuityNotificationTest, ADueReminderIsNotifiedOnceAndHandlingItEndsIt)
{
    ContinuityRecord record;
    record.id = u"r"_s;
    record.title = u"Release notes"_s;
    record.state = ContinuityRecord::State::snoozed;
    record.lastProgressAt = noon - 86400;
    // Due one minute before `noon`, so the inbox lists the record straight away.
    record.remindAt = noon - 60;
    UserPreferences preferences;
    preferences.quietHoursEnabled = false;
    const QString file = QString::fromStdString(directory.file("reminder-acknowledgements.json"));
    ReminderInbox inbox(file);
    // Asks the inbox anew at each call, so an acknowledgement written later shows in the next
    // snapshot without restarting the coordinator.
    const auto snapshot = [&] {
        NotificationEventSnapshot::State state;
        state.preferences = preferences;
        state.dueRecords = inbox.dueRecords({record}, preferences, noon, QTimeZone::utc());
        state.now = noon;
        state.calendar = QTimeZone::utc();
        return NotificationEventSnapshot::events(state);
    };
    ASSERT_EQ(snapshot().size(), 1);

    startCoordinator(snapshot);
    ASSERT_TRUE(waitUntil([this] { return notifyCount() == 1; }));
    clickFirst();
    EXPECT_EQ(opened.constFirst(), (LuneNotificationTarget{LuneNotificationKind::continuityDue, u"r"_s}));

    // Acknowledges this very occurrence of the reminder, which must both reach the file and take
    // the record out of the due list.
    EXPECT_TRUE(
        inbox.acknowledge(record, ReminderOccurrence::of(record), preferences, noon, QTimeZone::utc()));
    EXPECT_TRUE(QFile::exists(file));
    // Checked apart from the count below: the consumed key in the ledger would by itself hold back
    // a second notification, so only the empty snapshot proves that the acknowledgement worked.
    EXPECT_TRUE(snapshot().isEmpty());
    QCoro::waitFor(coordinator->reconcile());
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(notifyCount(), 1);
}

} // namespace

} // namespace continuityNotificationTest
