#pragma once

#include "app/shell/ShellServices.h"
#include "app/store/StoreServices.h"
#include "core/notifications/LuneNotificationEvent.h"
#include "core/notifications/LuneNotificationTarget.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

class AppDataLease;
class FerroluneStore;
class LuneAppSettings;
class LuneAppearanceStore;
class LuneLocalization;
class SingleInstance;
class SystemAppearance;
class SystemSleepMonitor;
class UpdateReminderTray;

// The application's spine: one copy per data directory, the lease, the order in which the
// long-lived objects are created and wired, and the settings turned into the state of every
// feature. Main thread only; created once and kept for the process's lifetime.
class FerroluneApplicationDelegate final : public QObject
{
    Q_OBJECT

public:
    // Where this copy works and what it talks to.
    struct Environment
    {
        QString dataDirectory;
        QString bundleIdentifier;
        // Where the agents keep their sessions.
        QString home;
        StoreServices::Environment processEnvironment;
        // A disconnected bus leaves the decision to the lease.
        QDBusConnection bus{QString()};
        // Where logind announces sleep and wake; disconnected, nothing follows them.
        QDBusConnection systemBus{QString()};
        // Ends the process's event loop; tests record instead.
        std::function<void()> terminate;
        // Tests swap services of the assembled store here.
        std::function<void(StoreServices&)> adjustStoreServices;
        // The desktop's accessibility display options; none, and nothing follows them.
        SystemAppearance* systemAppearance = nullptr;
    };

    // How long a termination request waits for the store's pending saves.
    static constexpr double terminationWait = 5;
    // Store changes are coalesced into one reconcile this long after the last one.
    static constexpr int activityDebounceMilliseconds = 250;
    // How long start-up waits for the relay's counters lock.
    static constexpr double dropFoldLockWait = 0.5;

    FerroluneApplicationDelegate(Environment environment, ShellServices services, LuneAppSettings& settings,
                                 LuneAppearanceStore& appearance, LuneLocalization& localization,
                                 QObject* parent = nullptr);
    ~FerroluneApplicationDelegate() override;
    Q_DISABLE_COPY_MOVE(FerroluneApplicationDelegate)

    // The whole launch. An exit status when this copy stops here: 0 when another copy on the
    // same data directory was asked to reopen, 1 when the directory could not be leased.
    std::optional<int> applicationDidFinishLaunching();

    void startBusiness();
    void applyFeatureSettings();
    void applyLanguage();
    void applyAppearance();
    // High contrast or reduced motion changed: the appearance again, the panel placed at once.
    void accessibilityAppearanceChanged();
    void updateHoverMonitoring();
    void presentWorkbench();
    // The workbench with its settings sheet open.
    void showSettings();
    // The Quit of every menu: closes an open settings sheet first, then asks to terminate.
    void quit();
    // Terminates once the store's saves are done; when they are not within 5 s, says so in an
    // alert and keeps running.
    void requestTermination();
    // A termination that cannot be refused (SIGTERM, SIGINT): the same wait, then the end.
    void terminateFromSignal();
    // The ordered stop, once, as the application ends; nothing without the lease.
    void applicationWillTerminate();
    void systemWillSleep();
    void systemDidWake();

    // The notifiable occurrences of the store now; none before the business started or over
    // demo data.
    QList<LuneNotificationEvent> notificationEvents() const;
    // A clicked notification: its session, record or idle projects, then the workbench.
    void openNotification(const std::optional<LuneNotificationTarget>& target);

    // The update's relaunch waits for an open settings sheet to close; true when parked.
    bool prepareForRelaunch(std::function<void()> relaunch);

    bool terminationPending() const { return m_terminationPending; }
    bool systemSleeping() const { return m_systemSleeping; }

    bool businessStarted() const { return m_businessStarted; }
    // Empty until the business has started.
    FerroluneStore* store() const { return m_store.get(); }
    const ShellServices& services() const { return m_services; }

private:
    bool takeLease();
    void openNotificationTarget(const LuneNotificationTarget& target);
    void startUpdates();
    void sweepAfterLease();
    void registerObservers();
    void observeStoreChanges();
    void reconcileNotifications();
    // The workbench says so in place when no tray icon can be shown.
    void showTrayHostState();

    static QCoro::Task<void> awaitTermination(QPointer<FerroluneApplicationDelegate> self,
                                              QPointer<FerroluneStore> store);
    void presentTerminationRefusal();

private Q_SLOTS:
    void storeWillChange();

private:
    Environment m_environment;
    ShellServices m_services;
    LuneAppSettings& m_settings;
    LuneAppearanceStore& m_appearance;
    LuneLocalization& m_localization;

    std::unique_ptr<SingleInstance> m_singleInstance;
    std::unique_ptr<AppDataLease> m_dataLease;
    std::unique_ptr<FerroluneStore> m_store;
    bool m_businessStarted = false;
    bool m_systemSleeping = false;
    bool m_terminationPending = false;
    // A signal asked: the end follows the wait whatever the store answers.
    bool m_terminationForced = false;
    bool m_stopped = false;
    std::unique_ptr<SystemSleepMonitor> m_sleepMonitor;
    std::unique_ptr<UpdateReminderTray> m_updateReminder;
    QTimer m_activityDebounce;
    // The appearance, language, settings and store-activity subscriptions, cancelled at the stop.
    QList<QMetaObject::Connection> m_subscriptions;
};

} // namespace ferrolune
