/*
 * Follows one reminder all the way: from a saved session record through the real notification
 * coordinator and its D-Bus transport to a mock server, then back as a click and an
 * acknowledgement. DesktopFeatureServices puts the real coordinator into the delegate, while the
 * fixture replaces part of the store's services with fakes. The bus, the notification preferences
 * on disk and the server have to be ready before the delegate launches. The number of
 * notifications the server has received is the main evidence.
 */
#include "DelegateFixture.h"
#include "app/notifications/LuneSystemNotificationTransport.h"
#include "app/shell/SystemNotificationCoordinator.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/FerroluneStore.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/SessionSources.h"
#include "core/notifications/LuneNotificationRepository.h"
#include "hooksupport/Instant.h"
#include "testsupport/RequiredComponent.h"
#include "testsupport/dbus/MockNotificationServer.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QCoroCore>
#include <QFile>
#include <QTest>

namespace ferrolune::test::reminderNotificationChainTest {
namespace {

using namespace Qt::StringLiterals;

// The real desktop coordinator, made when the delegate configures its features, as main does.
class DesktopFeatureServices final : public FeatureServicesInterface
{
public:
    explicit DesktopFeatureServices(QDBusConnection bus) : m_bus(std::move(bus)) {}
    void configure(const QString& dataDirectory) override
    {
        // The coordinator gets the data directory it is configured with, the same one in which the
        // fixture saved the preferences.
        m_notifications = std::make_unique<SystemNotificationCoordinator>(
            dataDirectory, std::make_unique<LuneSystemNotificationTransport>(m_bus),
            LuneNotificationEnvironment{});
    }
    // Null until configure has run.
    NotificationCoordinatorInterface* notifications() override { return m_notifications.get(); }
    void stopQuickCommands() override {}
    void cancelWorkspaceOpening() override {}
    void resumeWorkspaceOpening() override {}
    void closeAllPopouts() override {}
    void stopForTermination() override
    {
        // Termination can come before configure, when there is no coordinator to stop.
        if (m_notifications)
            m_notifications->stop();
    }
    void updatePopoutAppearance() override {}

private:
    // Declared before the coordinator, so it is destroyed after it.
    QDBusConnection m_bus;
    std::unique_ptr<SystemNotificationCoordinator> m_notifications;
};

// The delegate over a store whose later subsystems are the fakes of StoreOverFakes, with real
// continuity files, notifying through the real coordinator a mock server on a private bus.
class ReminderNotificationChain : public DelegateFixture
{
protected:
    void SetUp() override
    {
        FERROLUNE_REQUIRE_COMPONENT(PrivateBus::hasDbusmock(),
                                    "python3-dbusmock is not installed (scripts/setup installs it)");
        // The server and the coordinator's transport both use this bus, so it has to run first.
        ASSERT_TRUE(bus.start());
        LuneNotificationRepository repository(dataDirectory);
        // The stored preferences are loaded and changed, not built afresh, so the other settings
        // keep their values. The quiet setting is turned off so that the hour of the run cannot
        // hold a notification back.
        auto [preferences, ledger] = repository.load();
        preferences.enabled = true;
        preferences.quietEnabled = false;
        repository.savePreferences(preferences);
        ASSERT_TRUE(server.start());
        adjustShellServices = [this](ShellServices& services) {
            services.featureServices = std::make_unique<DesktopFeatureServices>(bus.connection);
        };
        adjustStoreServices = [this](StoreServices& services) {
            // The listed services are moved out of the fakes, so this can equip only one store per
            // test. Services not listed stay as the fixture made them.
            StoreServices& fake = fakes.services();
            services.accountUsageController = std::move(fake.accountUsageController);
            services.codexUsageHistoryController = std::move(fake.codexUsageHistoryController);
            services.officialHookController = std::move(fake.officialHookController);
            services.openCodeServerController = std::move(fake.openCodeServerController);
            services.deepSeekHarnessServiceController = std::move(fake.deepSeekHarnessServiceController);
            services.clipboard = std::move(fake.clipboard);
            services.urlOpener = std::move(fake.urlOpener);
        };
    }

    // The members below are destroyed before those of the base class, the delegate among them.
    // Without this reset the delegate would outlive its bus, server and fakes.
    void TearDown() override { delegate.reset(); }

    PrivateBus bus{u"reminder-chain-test"_s};
    // Built from the bus, so it must stay declared after it.
    MockNotificationServer server{bus, QString::fromStdString(temporary.file("server.log"))};
    StoreOverFakes fakes{QString()};
};

// A session saved for later with a reminder that fell due: one notification; its click opens
// the record; handling it writes the acknowledgement and the next pass sends nothing.
TEST_F(ReminderNotificationChain, ADueReminderIsNotifiedOpenedAndHandled)
{
    // Held until the end of the test, so home lookups stay inside the temporary directory.
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    writeClaudeSession();
    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    FerroluneStore& store = *launched.store();
    store.localAgentConnections()->connectLocalAgent(AgentProvider::claude);
    ASSERT_TRUE(QTest::qWaitFor(
        [&store] {
            // The demo data has sessions too, so a list that is not empty would not prove that the
            // written session was read.
            return !store.sessionSources()->showingDemoData() &&
                   !store.sessionSources()->sessions().isEmpty();
        },
        10000));

    ContinuityRecords& continuity = *store.continuityRecords();
    continuity.saveForLater(store.sessionSources()->sessions().constFirst());
    ASSERT_EQ(continuity.visibleRecords().size(), 1);
    EXPECT_EQ(continuity.selectedRecordID(), continuity.visibleRecords().constFirst().id);
    // Saving selects the record but sends nothing, because no reminder is due yet.
    EXPECT_EQ(server.notifyCount(), 0);

    // Outside the reminders' quiet hours, whatever the hour of the run; due a minute ago.
    UserPreferences preferences = continuity.preferences();
    preferences.quietHoursEnabled = false;
    continuity.setPreferences(preferences);
    // A copy, changed and written back through persist. Its ID stays the same and identifies the
    // record after the click.
    ContinuityRecord record = continuity.visibleRecords().constFirst();
    record.remindAt = currentInstant() - 60;
    ASSERT_TRUE(continuity.persist({record}, preferences));
    // The notification travels over the bus, so the count rises only while the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.notifyCount() == 1; }, 10000));
    ASSERT_EQ(continuity.dueRecords().size(), 1);

    // Another filter and an empty selection ensure that the record can only become selected again
    // through the click.
    continuity.setContinuityFilter(u"闲置项目"_s);
    continuity.setSelectedRecordID(std::nullopt);
    ASSERT_TRUE(server.click(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return continuity.selectedRecordID() == record.id; }, 10000));

    const QString acknowledgements = dataDirectory + u"/reminder-acknowledgements.json"_s;
    // Being notified and opened does not count as handled; the file appears only with the
    // acknowledgement below.
    EXPECT_FALSE(QFile::exists(acknowledgements));
    // The occurrence comes from the record as the store now holds it, not from the local copy.
    continuity.acknowledgeReminder(record.id,
                                   ReminderOccurrence::of(continuity.visibleRecords().constFirst()));
    EXPECT_TRUE(QFile::exists(acknowledgements));
    EXPECT_TRUE(continuity.dueRecords().isEmpty());
    // A whole pass, its submissions answered, finds the occurrence handled.
    auto* desktop =
        dynamic_cast<SystemNotificationCoordinator*>(launched.services().featureServices->notifications());
    ASSERT_NE(desktop, nullptr);
    // Waiting for the pass to finish gives the count its meaning: still 1 because nothing was
    // sent, not because sending is still under way.
    QCoro::waitFor(desktop->coordinator().reconcile());
    EXPECT_EQ(server.notifyCount(), 1);
}

} // namespace
} // namespace ferrolune::test::reminderNotificationChainTest
