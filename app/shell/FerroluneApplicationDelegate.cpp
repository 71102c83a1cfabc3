/*
 * Takes the process from launch to its ordered stop. Launch claims the bus name, takes the data
 * lease, wires the observers, then starts the business, which builds the store and the features;
 * each step relies on the ones before it. From then on settings changes flow through
 * applyFeatureSettings into the shell services, and store signals flow through a debounce timer
 * into the notification coordinator. Quitting first waits for the store's saves, and the teardown
 * itself hangs on the application's aboutToQuit signal. The started, sleeping, pending and stopped
 * flags guard these paths against running early or twice.
 */
#include "app/shell/FerroluneApplicationDelegate.h"

#include "app/design/LuneAppSettings.h"
#include "app/design/LuneAppearanceStore.h"
#include "app/shell/FallbackBrandIcon.h"
#include "app/shell/NotificationCoordinatorInterface.h"
#include "app/shell/StoreServicesAssembly.h"
#include "app/shell/UpdateReminderTray.h"
#include "app/store/CodexConnection.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/FerroluneStore.h"
#include "app/store/IdleProjects.h"
#include "app/store/NotificationEventState.h"
#include "app/store/SessionSources.h"
#include "app/store/SourceOpening.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/notifications/NotificationEventSnapshot.h"
#include "core/shell/AppUpdateController.h"
#include "core/storage/AppDataLease.h"
#include "core/storage/ArchiveTemporarySweep.h"
#include "hooksupport/AgentHookEventQueue.h"
#include "platform/SingleInstance.h"
#include "platform/SystemAppearance.h"
#include "platform/SystemSleepMonitor.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QScreen>
#include <exception>

namespace ferrolune {

using namespace Qt::StringLiterals;

FerroluneApplicationDelegate::FerroluneApplicationDelegate(Environment environment, ShellServices services,
                                                           LuneAppSettings& settings,
                                                           LuneAppearanceStore& appearance,
                                                           LuneLocalization& localization, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_services(std::move(services)),
      m_settings(settings), m_appearance(appearance), m_localization(localization)
{
    // An empty callback is replaced here, so later code calls terminate without checking it.
    if (!m_environment.terminate)
        m_environment.terminate = [] { QCoreApplication::quit(); };
    // Whatever ends the event loop, the ordered stop runs through this signal rather than through
    // the individual quit paths.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this,
                &FerroluneApplicationDelegate::applicationWillTerminate);
    m_activityDebounce.setSingleShot(true);
    m_activityDebounce.setInterval(activityDebounceMilliseconds);
    connect(&m_activityDebounce, &QTimer::timeout, this,
            &FerroluneApplicationDelegate::reconcileNotifications);
}

FerroluneApplicationDelegate::~FerroluneApplicationDelegate()
{
    // The workbench's views call into the store as they are torn down: they go first.
    if (m_services.workbench)
        m_services.workbench->releaseStore();
}

std::optional<int> FerroluneApplicationDelegate::applicationDidFinishLaunching()
{
    // Reopen is exported before the name is claimed, so a rival that loses can always reach us.
    m_singleInstance = std::make_unique<SingleInstance>(m_environment.bus);
    // A request that arrives before the business has started does nothing, because
    // presentWorkbench returns early until then.
    connect(m_singleInstance.get(), &SingleInstance::reopenRequested, this,
            &FerroluneApplicationDelegate::presentWorkbench);
    // Without an identifier no name is claimed and the lease alone keeps a second copy out. Of the
    // claim's outcomes, just secondary ends the launch; any other goes on to the lease.
    if (!m_environment.bundleIdentifier.isEmpty()) {
        const QString name =
            SingleInstance::busName(m_environment.bundleIdentifier, m_environment.dataDirectory);
        if (m_singleInstance->claim(name) == SingleInstance::Claim::secondary)
            return 0;
    }

    // Must come before the sweep and before the store is built, since both work on the data
    // directory.
    if (!takeLease())
        return 1;
    sweepAfterLease();

    QGuiApplication::setWindowIcon(FallbackBrandIcon::icon());
    startUpdates();
    m_services.mainMenu->configure();
    registerObservers();

    // presentWorkbench needs the store that startBusiness creates, so the two cannot be swapped.
    startBusiness();
    presentWorkbench();
    return std::nullopt;
}

void FerroluneApplicationDelegate::startUpdates()
{
    auto& updater = AppUpdateController::shared();
    // The shared updater holds this callback without owning the delegate; once the delegate is
    // gone the answer is false, meaning nothing was parked.
    updater.setPrepareForRelaunch([self = QPointer(this)](std::function<void()> relaunch) {
        return self && self->prepareForRelaunch(std::move(relaunch));
    });
    updater.start();
    m_updateReminder = std::make_unique<UpdateReminderTray>(updater);
}

bool FerroluneApplicationDelegate::prepareForRelaunch(std::function<void()> relaunch)
{
    // Either the store's request for the sheet or the sheet reported as presented is enough to
    // hold the relaunch. With neither, the callback is left unused.
    if (!m_store || (!m_store->showSettings() && !m_settings.settingsSheetIsPresented()))
        return false;
    // Parked before the sheet is told to close, so the dismissal already finds the relaunch
    // waiting.
    m_settings.parkRelaunchAfterSettingsDismiss(std::move(relaunch));
    m_store->setShowSettings(false);
    return true;
}

QList<LuneNotificationEvent> FerroluneApplicationDelegate::notificationEvents() const
{
    if (!m_businessStarted || !m_store)
        return {};
    const NotificationEventSnapshot::State state = notificationEventState(*m_store, currentInstant());
    if (state.showingDemoData)
        return {};
    return NotificationEventSnapshot::events(state);
}

// The workbench comes up even when the target is empty, stale or refused because of demo data; the
// target just decides what is opened in it first.
void FerroluneApplicationDelegate::openNotification(const std::optional<LuneNotificationTarget>& target)
{
    m_settings.setFeatureRoute(std::nullopt);
    if (target && m_store && !m_store->sessionSources()->showingDemoData())
        openNotificationTarget(*target);
    presentWorkbench();
}

void FerroluneApplicationDelegate::openNotificationTarget(const LuneNotificationTarget& target)
{
    switch (target.kind) {
    case LuneNotificationKind::idleProjects:
        m_store->idleProjects()->openIdleProjects(std::nullopt);
        return;
    case LuneNotificationKind::continuityDue:
        // The record may have gone since the notification was shown, so it is looked up among the
        // visible ones; no match opens nothing.
        for (const auto& record : m_store->continuityRecords()->visibleRecords()) {
            if (record.id == target.sourceID && !record.isDemo) {
                m_store->continuityRecords()->openRecord(record.id);
                return;
            }
        }
        return;
    case LuneNotificationKind::completed:
    case LuneNotificationKind::needsAttention:
        // The notification carries a source ID, which is translated into the ID of a currently
        // listed session. A session no longer listed is skipped.
        if (const auto id = m_store->sessionSources()->listedSessionID(target.sourceID))
            m_store->sourceOpening()->openSession(*id);
        return;
    }
}

// The lease's constructor throws when it cannot be taken, which leaves m_dataLease null.
// applicationWillTerminate reads that null as a copy that has nothing to stop.
bool FerroluneApplicationDelegate::takeLease()
{
    try {
        m_dataLease = std::make_unique<AppDataLease>(m_environment.dataDirectory);
        return true;
    } catch (const std::exception&) {
        m_services.alerts->present(
            LuneL(u"无法打开本机数据目录"_s),
            LuneL(
                u"另一个 Ferrolune 可能正在使用这份数据，或目录暂不可访问。请关闭另一实例或检查目录权限后重试；现有数据未改动。"_s),
            LuneL(u"退出"_s));
        return false;
    }
}

// Leftovers of a crashed copy can only be told apart from live work while we hold the lease.
void FerroluneApplicationDelegate::sweepAfterLease()
{
    ArchiveTemporarySweep::run(*m_dataLease);
    const QByteArray hookRoot = QFile::encodeName(m_environment.dataDirectory + u"/official-hooks"_s);
    // A data directory without this folder has no queue to fold, so none is opened for it.
    if (QFile::exists(QFile::decodeName(hookRoot)))
        AgentHookEventQueue(hookRoot.toStdString()).foldPendingDrops(dropFoldLockWait);
}

void FerroluneApplicationDelegate::registerObservers()
{
    // Queued, so the handler runs in a later turn of the event loop, after the code that emitted
    // the signal has returned. The same holds for the other queued connections here.
    m_subscriptions << connect(&m_localization, &LuneLocalization::languageDidChange, this,
                               &FerroluneApplicationDelegate::applyLanguage, Qt::QueuedConnection);
    const auto screensChanged = [this] { m_services.compactPanel->screenConfigurationChanged(); };
    // Under a plain QCoreApplication the cast gives null, and neither screens nor activation are
    // followed.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::screenAdded, this, screensChanged);
        connect(application, &QGuiApplication::screenRemoved, this, screensChanged);
        connect(application, &QGuiApplication::primaryScreenChanged, this, screensChanged);
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // The system language may have changed while another application was in front,
                    // so it is looked at again on each activation.
                    if (state == Qt::ApplicationActive)
                        m_localization.refreshSystemLanguage();
                });
    }
    m_subscriptions << connect(&m_appearance, &LuneAppearanceStore::appearanceDidChange, this,
                               &FerroluneApplicationDelegate::applyAppearance, Qt::QueuedConnection);
    // The settings sheet closed after a Quit that had to wait for it.
    connect(&m_settings, &LuneAppSettings::terminationRequested, this,
            &FerroluneApplicationDelegate::requestTermination, Qt::QueuedConnection);
    m_sleepMonitor = std::make_unique<SystemSleepMonitor>(m_environment.systemBus);
    connect(m_sleepMonitor.get(), &SystemSleepMonitor::willSleep, this,
            &FerroluneApplicationDelegate::systemWillSleep);
    connect(m_sleepMonitor.get(), &SystemSleepMonitor::didWake, this,
            &FerroluneApplicationDelegate::systemDidWake);
    // Started after both signals are connected, so no announcement can fall between the two.
    m_sleepMonitor->start();
    if (m_environment.systemAppearance) {
        m_subscriptions << connect(m_environment.systemAppearance, &SystemAppearance::changed, this,
                                   &FerroluneApplicationDelegate::accessibilityAppearanceChanged,
                                   Qt::QueuedConnection);
    }
}

void FerroluneApplicationDelegate::startBusiness()
{
    if (m_businessStarted)
        return;
    // Set before the work below, because applyFeatureSettings returns at once while it is false.
    m_businessStarted = true;

    // The settings are loaded first: the store's assembly receives them, and the onboarding check
    // below reads them.
    m_settings.configure(m_environment.dataDirectory);
    if (!m_store) {
        StoreServices services = StoreServicesAssembly::assemble(
            m_environment.dataDirectory, m_settings, m_environment.home, m_environment.processEnvironment);
        // The last chance to replace a service, since the store takes the whole set by move.
        if (m_environment.adjustStoreServices)
            m_environment.adjustStoreServices(services);
        m_store = std::make_unique<FerroluneStore>(std::move(services));
    }
    if (m_settings.value().onboardingCompleted != true)
        m_store->setUtilityPage(WorkbenchUtilityPage::gettingStarted);
    m_services.featureServices->configure(m_environment.dataDirectory);

    // The callbacks below are handed to services, so they hold a guarded pointer that turns null
    // with the delegate rather than a bare this.
    QPointer<FerroluneApplicationDelegate> self(this);
    m_services.globalShortcut->setAction([self] {
        if (self)
            self->m_services.compactPanel->toggleExpansion();
    });
    // Connected after the settings were loaded, so loading does not trigger it; the first
    // application is the direct call below.
    m_subscriptions << connect(&m_settings, &LuneAppSettings::settingsDidChange, this,
                               &FerroluneApplicationDelegate::applyFeatureSettings, Qt::QueuedConnection);
    if (NotificationCoordinatorInterface* notifications = m_services.featureServices->notifications()) {
        notifications->start(
            [self] { return self ? self->notificationEvents() : QList<LuneNotificationEvent>(); },
            [self](std::optional<LuneNotificationTarget> target) {
                // Its own turn of the event loop, after the coordinator's handling of the click.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, target] {
                        if (self)
                            self->openNotification(target);
                    },
                    Qt::QueuedConnection);
            });
    }
    // The store is observed before it is set going, so changes made by the two calls below already
    // count.
    observeStoreChanges();
    applyFeatureSettings();
    // Start-up takes the same path as a wake from sleep, and comes after the observation has been
    // configured from the settings.
    m_store->observationLifecycle()->handleSystemWake();
}

// The store has no single change publisher: every signal of it and of its collaborators
// counts as a change.
void FerroluneApplicationDelegate::observeStoreChanges()
{
    // The slot is found by its text signature at run time. Renaming storeWillChange without
    // changing this string still compiles, but the lookup then gives -1 and the connections fail.
    const int slot = metaObject()->indexOfMethod("storeWillChange()");
    const auto connectAll = [this, slot](QObject* source) {
        const QMetaObject* meta = source->metaObject();
        // Starts past QObject's own methods, so destroyed and objectNameChanged do not count as
        // changes, while signals inherited from classes in between do.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                m_subscriptions << QMetaObject::connect(source, i, this, slot);
        }
    };
    connectAll(m_store.get());
    const QMetaObject* meta = m_store->metaObject();
    // Collaborators are found through the store's own properties that hold a QObject pointer. A
    // new collaborator must be exposed that way and exist by now to be heard; objects held by the
    // collaborators themselves are not followed.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.metaType().flags().testFlag(QMetaType::PointerToQObject))
            continue;
        if (auto* part = property.read(m_store.get()).value<QObject*>())
            connectAll(part);
    }
}

void FerroluneApplicationDelegate::storeWillChange()
{
    // Starting a running timer restarts it: changes at 0, 100 and 200 ms lead to one reconcile at
    // about 450 ms.
    m_activityDebounce.start();
}

void FerroluneApplicationDelegate::reconcileNotifications()
{
    if (NotificationCoordinatorInterface* notifications = m_services.featureServices->notifications())
        notifications->reconcile();
}

// Applies the whole configuration each time, whichever setting changed, so the calls below are
// repeated with unchanged values and their order matters more than which of them is new.
void FerroluneApplicationDelegate::applyFeatureSettings()
{
    if (!m_businessStarted || !m_store)
        return;
    // One copy serves the whole pass, so all features are set from the same configuration.
    const LuneUIConfiguration value = m_settings.value();
    const auto on = [&value](LuneFeature feature) { return value.enabled.contains(feature); };
    ObservationLifecycle& observation = *m_store->observationLifecycle();

    observation.configureHistoryAccess(on(LuneFeature::popout));
    // The session list and the board draw on the same session observation, so either one keeps it
    // running; usage is switched separately.
    observation.configureObservation(on(LuneFeature::sessions) || on(LuneFeature::kanban),
                                     on(LuneFeature::usage), value.refreshSeconds);
    if (value.menuBarEnabled)
        m_services.statusItem->configure();
    else
        m_services.statusItem->remove();
    // Comes after the status item was configured or removed, because it asks that item whether a
    // host is available.
    showTrayHostState();
    if (!value.hoverEnabled) {
        // A preview is collapsed once hovering is off. In the resident or expanded phase just the
        // interaction is reset, so an expanded panel stays open.
        if (m_services.compactPanel->phase() == CompactPanelInterface::Phase::preview)
            m_services.compactPanel->collapsePreviewSuppressingHover();
        else
            m_services.compactPanel->resetInteractionSuppressingHover();
    }
    // No camera housing marks the panel's place on Linux screens: the strip shows from start-up.
    if (value.notchEnabled) {
        m_services.compactPanel->positionAndOrderFront();
    } else {
        m_services.compactPanel->orderOut();
    }
    // A feature switched off must also end what it already has running or open, not just refuse
    // new work.
    if (!on(LuneFeature::popout))
        m_services.featureServices->closeAllPopouts();
    if (!on(LuneFeature::actions))
        m_services.featureServices->stopQuickCommands();
    if (!on(LuneFeature::views))
        m_services.featureServices->cancelWorkspaceOpening();
    else
        m_services.featureServices->resumeWorkspaceOpening();
    // A refused key is shown by the settings window, not here.
    m_services.globalShortcut->registerKey(value.shortcutKey, value.shortcutModifiers);
    applyAppearance();
    // Kept last: it reads the panel's phase, which the hover branch above may have changed.
    updateHoverMonitoring();
}

// Texts set once do not follow the language by themselves. The menu is rebuilt, while the tray
// item and the panel are relabelled just where they exist, so a language change does not bring
// either into being.
void FerroluneApplicationDelegate::applyLanguage()
{
    m_services.mainMenu->configure();
    if (m_services.statusItem->exists())
        m_services.statusItem->relabel(LuneL(u"Ferrolune：单击查看面板，右键打开菜单"_s),
                                       LuneL(u"Ferrolune 顶部面板"_s));
    if (m_services.compactPanel->windowExists())
        m_services.compactPanel->setTitle(LuneL(u"Ferrolune · 顶部面板"_s));
}

void FerroluneApplicationDelegate::accessibilityAppearanceChanged()
{
    applyAppearance();
    m_services.compactPanel->accessibilityAppearanceChanged();
}

void FerroluneApplicationDelegate::applyAppearance()
{
    m_services.workbench->applyAppearance();
    m_services.compactPanel->applyAppearance();
    m_services.featureServices->updatePopoutAppearance();
}

// Works out from the current state whether the pointer should be sampled, so it can be called
// after any change to that state. An expanded panel needs no sampling: with the strip and hovering
// both on, the monitor still stops in that phase.
void FerroluneApplicationDelegate::updateHoverMonitoring()
{
    const LuneUIConfiguration value = m_settings.value();
    const bool run = m_businessStarted && !m_systemSleeping && value.notchEnabled && value.hoverEnabled &&
                     m_services.compactPanel->phase() != CompactPanelInterface::Phase::expanded;
    if (!run) {
        m_services.hoverMonitor->stop();
        return;
    }
    QPointer<FerroluneApplicationDelegate> self(this);
    // The result tells the monitor whether to keep its fast rate; a vanished delegate answers
    // false.
    m_services.hoverMonitor->start([self] { return self && self->m_services.compactPanel->checkTopHover(); });
}

// Shared by launch, reopen requests, notifications and the settings command, which is why it
// checks for itself that the store exists.
void FerroluneApplicationDelegate::presentWorkbench()
{
    if (!m_businessStarted || !m_store)
        return;
    m_services.compactPanel->collapse();
    // A tray host started after us is only noticed here: nothing announces one.
    showTrayHostState();
    m_services.workbench->present(*m_store);
}

void FerroluneApplicationDelegate::showSettings()
{
    presentWorkbench();
    // The windows come back as they lay, but the settings sheet is what was asked for.
    m_services.workbench->bringToFront();
    // Asked for after the workbench is presented, so there is a window for the sheet to open in.
    if (m_store)
        m_store->setShowSettings(true);
}

void FerroluneApplicationDelegate::showTrayHostState()
{
    // A tray icon switched off in the settings counts as missing just like an absent host: either
    // way the workbench is told that no icon is shown.
    const bool shown = m_settings.value().menuBarEnabled && m_services.statusItem->hostAvailable();
    m_services.workbench->setTrayHostMissing(!shown);
}

void FerroluneApplicationDelegate::quit()
{
    // The workbench ends the application once the sheet is gone.
    if (m_businessStarted && m_store && m_store->showSettings()) {
        // Set before the sheet closes, so the dismissal finds it. The settings then emit
        // terminationRequested, which leads back to requestTermination.
        m_settings.setQuitAfterSettingsDismiss(true);
        m_store->setShowSettings(false);
        return;
    }
    requestTermination();
}

void FerroluneApplicationDelegate::requestTermination()
{
    // The waiting request answers for this one too.
    if (m_terminationPending)
        return;
    // Without a store there are no saves to wait for.
    if (!m_store) {
        m_environment.terminate();
        return;
    }
    m_terminationPending = true;
    // The task is not awaited here, so this call returns while the wait goes on. Guarded pointers
    // are passed because either object may be gone when it resumes.
    awaitTermination(QPointer(this), QPointer<FerroluneStore>(m_store.get()));
}

void FerroluneApplicationDelegate::terminateFromSignal()
{
    // Set before the request, which returns early when a wait is already pending. That wait reads
    // the flag when it finishes, so a signal during an ordinary quit still forces the end.
    m_terminationForced = true;
    requestTermination();
}

// Static, with its arguments by value, so the coroutine's frame owns what it uses after the
// suspension and does not depend on a this that may have been destroyed.
QCoro::Task<void> FerroluneApplicationDelegate::awaitTermination(QPointer<FerroluneApplicationDelegate> self,
                                                                 QPointer<FerroluneStore> store)
{
    // Stays true when the store is already gone, so a missing store does not block the end.
    bool ok = true;
    if (store)
        ok = co_await store->observationLifecycle()->prepareForTerminationAfterSaving(terminationWait);
    if (!self)
        co_return;
    // Cleared before the outcome is looked at, so after a refusal the user can ask to quit again.
    self->m_terminationPending = false;
    if (ok || self->m_terminationForced) {
        self->m_environment.terminate();
        co_return;
    }
    self->presentTerminationRefusal();
}

// Picks the most specific reason at hand: the termination error, then the Codex connection error,
// then the general text. It is reached just after a store has refused, so m_store is used without
// a check.
void FerroluneApplicationDelegate::presentTerminationRefusal()
{
    const ObservationLifecycle& observation = *m_store->observationLifecycle();
    QString detail = LuneL(u"请稍后重试退出；本次断开状态和已有数据仍保留。"_s);
    if (observation.terminationError())
        detail = *observation.terminationError();
    else if (const auto& codexError = m_store->codexConnection()->codexConnectionError())
        detail = *codexError;
    m_services.alerts->present(LuneL(u"连接设置尚未保存，已取消退出"_s), detail, LuneL(u"好"_s));
}

void FerroluneApplicationDelegate::applicationWillTerminate()
{
    // No lease means this copy lost to another or failed to start, so it must leave the shared
    // data alone. The second flag keeps a repeated call from stopping everything twice.
    if (!m_dataLease || m_stopped)
        return;
    m_stopped = true;
    // The store goes first, while the services around it are still in place.
    if (m_store)
        m_store->observationLifecycle()->prepareForTermination();
    m_services.compactPanel->cancelLayoutWork();
    m_services.hoverMonitor->stop();
    // The subscriptions are cut before the debounce timer is stopped; the other way round, a late
    // store signal could start it again.
    for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    m_activityDebounce.stop();
    m_services.featureServices->stopForTermination();
    m_services.globalShortcut->release();
    m_services.featureServices->closeAllPopouts();
    // The sleep and wake connections are not in m_subscriptions, so they are cut separately.
    if (m_sleepMonitor)
        m_sleepMonitor->disconnect(this);
}

void FerroluneApplicationDelegate::systemWillSleep()
{
    // Set before the call below, which reads it to stop the sampling.
    m_systemSleeping = true;
    updateHoverMonitoring();
    if (m_store)
        m_store->observationLifecycle()->handleSystemSleep();
}

void FerroluneApplicationDelegate::systemDidWake()
{
    m_systemSleeping = false;
    updateHoverMonitoring();
    // After the wake announcement's other receivers; nothing once the delegate is gone.
    QTimer::singleShot(0, this, [this] {
        // Checked when the deferred call runs, since a wake can be announced before the business
        // has started.
        if (!m_businessStarted || !m_store)
            return;
        m_store->observationLifecycle()->handleSystemWake();
        // Reconciles directly instead of through the debounce, as time has passed even if no store
        // signal follows.
        if (NotificationCoordinatorInterface* notifications = m_services.featureServices->notifications())
            notifications->reconcile();
    });
}

} // namespace ferrolune
