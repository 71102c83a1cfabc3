/*
 * Drives the coordinator pass by pass over a recording transport, a clock the test sets and files
 * in a temporary directory. A test first writes the files, then calls make(), which constructs the
 * coordinator over them, and then starts it. The `snapshot` function plays the application's
 * current events; a pass can ask it again before a delivery, which several tests use to change
 * things midway. Results are read from the transport's record, from the coordinator's state and
 * from the ledger, in memory or on disk.
 */
#include "app/notifications/LuneNotificationCoordinator.h"

#include "core/notifications/LuneNotificationRepository.h"
#include "tests/app/notifications/FakeNotificationTransport.h"
#include "tests/app/notifications/NotificationTestApplication.h"
#include "testsupport/TemporaryDirectory.h"

#include <QCoroCore>
#include <gtest/gtest.h>

namespace luneNotificationCoordinatorTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Kind = LuneNotificationKind;

namespace {

// 2024-06-10 12:00:00 UTC.
constexpr Instant noon = 739713600;
constexpr Instant hour = 3600;

// The occurrence is fixed at "1", so two events of the same kind and source share a key even when
// their times differ.
LuneNotificationEvent event(Kind kind, const QString& source, Instant at)
{
    return LuneNotificationEvent{kind, source, u"1"_s, at, false};
}

class LuneNotificationCoordinatorTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureNotificationApplication(); }

    // Notifications on, no quiet hours, observation already started an hour ago.
    void writeEnabledFiles(bool quiet = false)
    {
        // Has to run before make(), since the coordinator takes its preferences and ledger from
        // these files.
        LuneNotificationRepository repository(dataDirectory());
        auto [preferences, ledger] = repository.load();
        preferences.enabled = true;
        preferences.quietEnabled = quiet;
        ledger.hasBaseline = true;
        // With a baseline at noon - 3600, an event at noon - 60 counts as new and is shown even in
        // the first pass.
        ledger.observationStartedAt = noon - hour;
        repository.savePreferences(preferences);
        repository.saveLedger(ledger);
    }

    // The coordinator takes ownership of the transport, and `transport` stays behind as a plain
    // pointer for the test to steer and read. The clock and the active flag are read through
    // `this`, so a test can change them between passes.
    LuneNotificationCoordinator& make()
    {
        auto fake = std::make_unique<FakeNotificationTransport>();
        transport = fake.get();
        LuneNotificationEnvironment environment;
        environment.now = [this] { return now; };
        environment.calendar = [] { return QTimeZone::utc(); };
        environment.applicationActive = [this] { return applicationActive; };
        coordinator =
            std::make_unique<LuneNotificationCoordinator>(dataDirectory(), std::move(fake), environment);
        return *coordinator;
    }

    void startWithSnapshot()
    {
        // The snapshot is called through `this` at each request, so a test may replace the
        // function or what it returns after the start. Tests also use this to start again after
        // stop().
        coordinator->start([this] { return snapshot(); },
                           [this](std::optional<LuneNotificationTarget> target) { opened.append(target); });
        waitForPasses();
    }

    // Runs one pass to its end, then waits for any follow-up, so that the checks after it see a
    // coordinator at rest.
    void pass()
    {
        QCoro::waitFor(coordinator->reconcile());
        waitForPasses();
    }

    // Passes started by themselves (the first one, follow-ups) have ended.
    void waitForPasses()
    {
        ASSERT_TRUE(waitUntil([this] { return !coordinator->reconciling(); }));
    }

    QString dataDirectory() const { return QString::fromStdString(directory.path()); }

    TemporaryDirectory directory;
    Instant now = noon;
    bool applicationActive = false;
    std::function<QList<LuneNotificationEvent>()> snapshot = [] { return QList<LuneNotificationEvent>(); };
    QList<std::optional<LuneNotificationTarget>> opened;
    // Owned by the coordinator; null until make() and valid as long as that coordinator lives.
    FakeNotificationTransport* transport = nullptr;
    // Declared last so that it is destroyed first, before the members its callbacks read.
    std::unique_ptr<LuneNotificationCoordinator> coordinator;
};

TEST_F(LuneNotificationCoordinatorTest, FirstPassRecordsSessionsTakesTheBaselineAndShowsADueReminder)
{
    // No ledger is written here, so the coordinator starts without a baseline.
    LuneNotificationRepository repository(dataDirectory());
    auto [preferences, ledger] = repository.load();
    preferences.enabled = true;
    preferences.quietEnabled = false;
    repository.savePreferences(preferences);

    const LuneNotificationEvent ended = event(Kind::completed, u"s1"_s, noon - 60);
    const LuneNotificationEvent waiting = event(Kind::needsAttention, u"s2"_s, noon - 60);
    const LuneNotificationEvent reminder = event(Kind::continuityDue, u"r1"_s, noon - 60);
    snapshot = [&] { return QList{ended, waiting, reminder}; };
    make();
    startWithSnapshot();

    // What had already happened to sessions before the first pass isn't announced; a reminder that
    // is due still is.
    ASSERT_EQ(transport->submitted, QList{reminder});
    EXPECT_EQ(transport->bodies, QStringList{u"到了回看进度的时间，打开“接着做”查看。"_s});
    // Loaded through a new repository, so the checks see what was written to disk and not what the
    // coordinator has in memory.
    const LuneNotificationLedger saved = LuneNotificationRepository(dataDirectory()).load().second;
    EXPECT_TRUE(saved.hasBaseline);
    EXPECT_EQ(saved.observationStartedAt, noon);
    // The two session events count as consumed although they were not shown, so later passes leave
    // them alone.
    EXPECT_EQ(saved.consumed.size(), 3);
    EXPECT_EQ(saved.consumed.value(ended.key()), noon);
}

TEST_F(LuneNotificationCoordinatorTest, DeliversFiveAPassInSnapshotOrderFirstKeyWinning)
{
    writeEnabledFiles();
    QList<LuneNotificationEvent> events;
    for (int index = 0; index < 7; ++index)
        events.append(event(Kind::completed, u"s%1"_s.arg(index), noon - 60));
    // The same occurrence again, later: only the first of a key is decided.
    events.insert(1, event(Kind::completed, u"s0"_s, noon - 30));
    snapshot = [&] { return events; };
    make();
    startWithSnapshot();
    // After the insertion the list is s0, s0 again, s1 to s6. Index 1 repeats a key and is passed
    // over, so the five deliveries are s0 to s4, at indexes 0, 2, 3, 4 and 5.
    EXPECT_EQ(transport->submitted, (QList{events[0], events[2], events[3], events[4], events[5]}));
    EXPECT_EQ(coordinator->ledger().consumed.size(), 5);

    pass();
    // mid(5) skips the first pass. The two that were left, s5 and s6, come in the second, which
    // makes seven deliveries for seven keys.
    EXPECT_EQ(transport->submitted.mid(5), (QList{events[6], events[7]}));
}

TEST_F(LuneNotificationCoordinatorTest, AnEventGoneBeforeItsTurnStaysConsumedUnshown)
{
    writeEnabledFiles();
    const LuneNotificationEvent ended = event(Kind::completed, u"s"_s, noon - 60);
    int calls = 0;
    // The first call feeds the decision, and the later call before the delivery finds the event
    // gone.
    snapshot = [&] { return ++calls == 1 ? QList{ended} : QList<LuneNotificationEvent>(); };
    make();
    startWithSnapshot();
    EXPECT_TRUE(transport->submitted.isEmpty());
    // The key is consumed at the decision, so an event that vanished isn't announced if it comes
    // back.
    EXPECT_TRUE(coordinator->ledger().consumed.contains(ended.key()));
}

TEST_F(LuneNotificationCoordinatorTest, CallsDuringAPassGiveOneFollowUp)
{
    writeEnabledFiles();
    make();
    // Set after make() and before start(), so that the very first pass is already held.
    transport->holdSettings = true;
    coordinator->start([] { return QList<LuneNotificationEvent>(); }, {});
    // The first pass waits for the permission.
    coordinator->requestPass();
    coordinator->requestPass();
    coordinator->requestPass();
    EXPECT_EQ(transport->settingsCalls, 1);
    // Cleared before the gate opens; otherwise the follow-up pass would wait at the gate again and
    // the test would hang until its timeout.
    transport->holdSettings = false;
    transport->open();
    ASSERT_TRUE(waitUntil([this] { return transport->settingsCalls == 2; }));
    // Runs the event loop for 200 ms, so that a third pass would have had time to show itself.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(transport->settingsCalls, 2);
}

TEST_F(LuneNotificationCoordinatorTest, APreferenceChangeStopsThePassBeforeItsNextDelivery)
{
    writeEnabledFiles();
    const QList events{event(Kind::completed, u"a"_s, noon - 60), event(Kind::completed, u"b"_s, noon - 60)};
    snapshot = [&] { return events; };
    make();
    // Holds the first submission, so the preference changes while one delivery is under way and
    // the other is still to come.
    transport->holdSubmit = true;
    coordinator->start([this] { return snapshot(); }, {});
    ASSERT_TRUE(waitUntil([this] { return transport->submitted.size() == 1; }));
    coordinator->updatePreferences(
        [](LuneNotificationPreferences& preferences) { preferences.completed = false; });
    transport->holdSubmit = false;
    transport->open();
    waitUntil([] { return false; }, 300);
    // The delivery that had begun is finished; the second event isn't submitted, because its kind
    // was switched off in the meantime.
    EXPECT_EQ(transport->submitted, QList{events[0]});
    EXPECT_FALSE(coordinator->preferences().completed);
    // The pass that followed the change consumed the other one unshown.
    EXPECT_TRUE(coordinator->ledger().consumed.contains(events[1].key()));
}

TEST_F(LuneNotificationCoordinatorTest, ARefusedNotificationIsReleasedAndRetried)
{
    writeEnabledFiles();
    const LuneNotificationEvent ended = event(Kind::completed, u"s"_s, noon - 60);
    snapshot = [&] { return QList{ended}; };
    make();
    // The transport records the first submission and then throws, as a server that doesn't accept
    // it would.
    transport->refusals = 1;
    startWithSnapshot();
    EXPECT_EQ(coordinator->deliveryError(), u"系统未接受本次通知，将在后续检查时重试。"_s);
    // The key must be gone from the file too, or a restart would take the refused event for one
    // already shown.
    EXPECT_FALSE(LuneNotificationRepository(dataDirectory()).load().second.consumed.contains(ended.key()));

    pass();
    // The fake records an event before it refuses it, so the refused attempt and the retry both
    // appear.
    EXPECT_EQ(transport->submitted, (QList{ended, ended}));
    EXPECT_EQ(coordinator->deliveryError(), std::nullopt);
    EXPECT_TRUE(coordinator->ledger().consumed.contains(ended.key()));
}

TEST_F(LuneNotificationCoordinatorTest, AStorageFailureLeavesOnlyThePermissionCheck)
{
    // A preferences file with nothing but `enabled`, which the repository reports as unreadable.
    // It is compared byte for byte at the end.
    test::writeFile(directory.file("system-notification-preferences.json"), R"({"enabled":true})");
    snapshot = [] { return QList{event(Kind::continuityDue, u"r"_s, noon)}; };
    make();
    // Known as soon as the coordinator is constructed, before start().
    EXPECT_EQ(coordinator->storageError(), u"通知设置或去重记录无法读取，原文件已保留。"_s);
    startWithSnapshot();
    EXPECT_EQ(transport->settingsCalls, 1);
    EXPECT_TRUE(transport->submitted.isEmpty());
    coordinator->updatePreferences(
        [](LuneNotificationPreferences& preferences) { preferences.enabled = true; });
    // With the storage failed, the change is not taken over, and neither the preferences file nor
    // a ledger is written, so the user's file stays as it was.
    EXPECT_FALSE(coordinator->preferences().enabled);
    EXPECT_EQ(test::readFile(directory.file("system-notification-preferences.json")), R"({"enabled":true})");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(directory.file("system-notification-ledger.json"))));
}

TEST_F(LuneNotificationCoordinatorTest, AStartedAgainCoordinatorListensOnce)
{
    writeEnabledFiles();
    make();
    QObject trigger;
    // objectNameChanged is a handy trigger, since setObjectName() emits it whenever the name
    // differs from the last one.
    const QList<std::pair<const QObject*, const char*>> triggers{
        {&trigger, SIGNAL(objectNameChanged(QString))}};
    coordinator->start([] { return QList<LuneNotificationEvent>(); }, {}, triggers);
    coordinator->start([] { return QList<LuneNotificationEvent>(); }, {}, triggers);
    ASSERT_TRUE(waitUntil([this] { return transport->settingsCalls >= 1; }));
    waitUntil([] { return false; }, 100);
    // Two starts may have run more than one pass, so the later checks count from here.
    const int before = transport->settingsCalls;
    trigger.setObjectName(u"woke"_s);
    waitUntil([] { return false; }, 100);
    // Were the trigger connected twice, the second signal would ask for a follow-up during the
    // pass and the count would rise by two.
    EXPECT_EQ(transport->settingsCalls, before + 1);

    coordinator->stop();
    trigger.setObjectName(u"woke again"_s);
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(transport->settingsCalls, before + 1);
}

TEST_F(LuneNotificationCoordinatorTest, ClicksBeforeStartWaitForIt)
{
    writeEnabledFiles();
    const LuneNotificationEvent reminder = event(Kind::continuityDue, u"r"_s, noon - 60);
    snapshot = [&] { return QList{reminder}; };
    make();
    startWithSnapshot();
    ASSERT_TRUE(transport->clickHandler);
    // A copy, so that the clicks below can arrive while the coordinator is stopped.
    const LuneNotificationTransport::ClickHandler click = transport->clickHandler;
    coordinator->stop();

    // This key isn't in the ledger, so the click opens nothing, even after the next start. The one
    // after it names the reminder that was shown and is held until then.
    click({u"unknown"_s, u"completed"_s, u"s"_s, u"1"_s});
    click({reminder.key(), u"continuityDue"_s, u"r"_s, u"1"_s});
    EXPECT_TRUE(opened.isEmpty());
    startWithSnapshot();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (LuneNotificationTarget{Kind::continuityDue, u"r"_s}));
}

TEST_F(LuneNotificationCoordinatorTest, InFrontAKindSwitchedOffIsNotShown)
{
    writeEnabledFiles();
    applicationActive = true;
    const LuneNotificationEvent reminder = event(Kind::continuityDue, u"r"_s, noon - 60);
    int calls = 0;
    LuneNotificationCoordinator* self = nullptr;
    // The first call decides on the reminder. The second switches its kind off but still returns
    // it, so the changed preference, and not a missing event, is what keeps it from being shown.
    snapshot = [&] {
        // Between the decision and the submission the user switches reminders off.
        if (++calls == 2)
            self->updatePreferences(
                [](LuneNotificationPreferences& preferences) { preferences.continuityDue = false; });
        return QList{reminder};
    };
    // The snapshot needs the coordinator, which exists only from here on; it isn't called before
    // the start.
    self = &make();
    startWithSnapshot();
    EXPECT_TRUE(transport->submitted.isEmpty());
    EXPECT_TRUE(coordinator->ledger().consumed.contains(reminder.key()));
}

TEST_F(LuneNotificationCoordinatorTest, AReminderHiddenOvernightIsNotShownAgain)
{
    writeEnabledFiles();
    const LuneNotificationEvent reminder = event(Kind::continuityDue, u"r"_s, noon - 60);
    bool visible = true;
    snapshot = [&] { return visible ? QList{reminder} : QList<LuneNotificationEvent>(); };
    make();
    startWithSnapshot();
    ASSERT_EQ(transport->submitted.size(), 1);

    visible = false;
    // 23 hourly passes in which the reminder is absent. Its key must stay in the ledger through
    // them, although no snapshot mentions it.
    for (int hours = 1; hours <= 23; ++hours) {
        now = noon + hours * hour;
        pass();
    }
    visible = true;
    // Back after 24 hours, 86400 seconds after it was shown; a ledger that had dropped the key
    // would announce it a second time.
    now = noon + 24 * hour;
    pass();
    EXPECT_EQ(transport->submitted.size(), 1);
}

TEST_F(LuneNotificationCoordinatorTest, PermissionLabelsAndOneRequestAtATime)
{
    writeEnabledFiles();
    const LuneNotificationEvent reminder = event(Kind::continuityDue, u"r"_s, noon - 60);
    snapshot = [&] { return QList{reminder}; };
    make();
    EXPECT_EQ(coordinator->authorizationLabel(), u"尚未检查系统权限"_s);
    // Permission is granted, but alerts and sound are switched off, which has its own labels and
    // lets nothing be submitted.
    transport->authorization = {LuneNotificationAuthorization::Status::authorized, false, false};
    startWithSnapshot();
    EXPECT_EQ(coordinator->authorizationLabel(), u"已授权，但系统提示已关闭"_s);
    EXPECT_EQ(coordinator->soundAuthorizationLabel(), u"系统音效未开启"_s);
    EXPECT_TRUE(transport->submitted.isEmpty());

    // A QCoro task runs at once up to its first wait, so the first request is already waiting at
    // the gate when the second call is made.
    [[maybe_unused]] QCoro::Task<> first = coordinator->requestAuthorizationFromUser();
    [[maybe_unused]] QCoro::Task<> second = coordinator->requestAuthorizationFromUser();
    EXPECT_TRUE(coordinator->requestingAuthorization());
    // Changed before the gate opens, so that the settings read after the answer already give the
    // new state.
    transport->authorization = {LuneNotificationAuthorization::Status::authorized, true, true};
    transport->open();
    ASSERT_TRUE(waitUntil([this] { return !coordinator->requestingAuthorization(); }));
    // The second call joined no new request while the first was open, so the user would be asked
    // once.
    EXPECT_EQ(transport->authorizationRequests, 1);
    EXPECT_EQ(coordinator->authorizationLabel(), u"系统已授权"_s);
}

} // namespace

} // namespace luneNotificationCoordinatorTest
