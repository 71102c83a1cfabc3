/*
 * Provides shell surfaces and services that show nothing and leave a trace of their calls in one
 * shared ShellLog. recordingShellServices builds the whole set over a single log, so a test can
 * check the order of calls across different surfaces. Some traffic goes the other way: the compact
 * panel reports the phase a test puts in the log, and the notification coordinator leaves its two
 * functions there for a test to call. The feature services hand out that coordinator only after
 * they have been configured.
 */
#pragma once

#include "app/shell/NotificationCoordinatorInterface.h"
#include "app/shell/ShellServices.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace ferrolune::test {

// Every call the delegate makes on its surfaces and services, in one log, in call order.
struct ShellLog
{
    // Entries read surface.action, some followed by arguments. Tests compare them as exact
    // strings, so a changed spelling here breaks those tests.
    QStringList calls;
    // One alert adds three entries: message, informative text and button. A size of 3 therefore
    // means one alert, not three.
    QStringList alerts;
    // Counted apart from calls, so a test that compares calls exactly need not allow for
    // reconciles.
    int reconciles = 0;
    // This and onOpen are empty until the coordinator's start has run.
    NotificationCoordinatorInterface::Snapshot snapshot;
    NotificationCoordinatorInterface::OpenHandler onOpen;
    // Set by a test to choose what the panel reports as its phase.
    CompactPanelInterface::Phase phase = CompactPanelInterface::Phase::resident;
};

class RecordingAlerts final : public AlertPresenter
{
public:
    explicit RecordingAlerts(std::shared_ptr<ShellLog> log) : m_log(std::move(log)) {}
    // Returns at once without waiting for an answer, so the delegate carries on as if the alert
    // had been closed.
    void present(const QString& message, const QString& informativeText, const QString& button) override
    {
        m_log->alerts << message << informativeText << button;
    }

private:
    std::shared_ptr<ShellLog> m_log;
};

class RecordingMainMenu final : public MainMenuInterface
{
public:
    explicit RecordingMainMenu(std::shared_ptr<ShellLog> log) : m_log(std::move(log)) {}
    void configure() override { m_log->calls << QStringLiteral("menu.configure"); }

private:
    std::shared_ptr<ShellLog> m_log;
};

class RecordingWorkbench final : public WorkbenchPresenterInterface
{
public:
    explicit RecordingWorkbench(std::shared_ptr<ShellLog> log) : m_log(std::move(log)) {}
    void present(FerroluneStore&) override { m_log->calls << QStringLiteral("workbench.present"); }
    void applyAppearance() override { m_log->calls << QStringLiteral("workbench.appearance"); }
    void setTrayHostMissing(bool missing) override
    {
        // The flag is written as a number: true gives workbench.trayHostMissing=1, false gives a 0
        // there.
        m_log->calls << QStringLiteral("workbench.trayHostMissing=%1").arg(missing);
    }

private:
    std::shared_ptr<ShellLog> m_log;
};

// Keeps just enough state for exists to follow the last configure or remove. The host always
// counts as available.
class RecordingStatusItem final : public StatusItemInterface
{
public:
    explicit RecordingStatusItem(std::shared_ptr<ShellLog> log) : m_log(std::move(log)) {}
    void configure() override
    {
        m_log->calls << QStringLiteral("statusItem.configure");
        m_exists = true;
    }
    void remove() override
    {
        m_log->calls << QStringLiteral("statusItem.remove");
        m_exists = false;
    }
    bool exists() const override { return m_exists; }
    bool hostAvailable() const override { return true; }
    void relabel(const QString& toolTip, const QString&) override
    {
        // Only the tool tip is logged; the second text is dropped, so a test cannot see it here.
        m_log->calls << QStringLiteral("statusItem.relabel ") + toolTip;
    }

private:
    std::shared_ptr<ShellLog> m_log;
    bool m_exists = false;
};

class RecordingCompactPanel final : public CompactPanelInterface
{
public:
    explicit RecordingCompactPanel(std::shared_ptr<ShellLog> log) : m_log(std::move(log)) {}
    // Read from the log at each call, so a test can change the phase after the delegate has taken
    // ownership of the panel.
    Phase phase() const override { return m_log->phase; }
    bool windowExists() const override { return true; }
    void collapsePreviewSuppressingHover() override
    {
        m_log->calls << QStringLiteral("panel.collapsePreview");
    }
    void resetInteractionSuppressingHover() override
    {
        m_log->calls << QStringLiteral("panel.resetInteraction");
    }
    void positionAndOrderFront() override { m_log->calls << QStringLiteral("panel.orderFront"); }
    void orderOut() override { m_log->calls << QStringLiteral("panel.orderOut"); }
    void collapse() override { m_log->calls << QStringLiteral("panel.collapse"); }
    void toggleExpansion() override { m_log->calls << QStringLiteral("panel.toggle"); }
    void setTitle(const QString&) override { m_log->calls << QStringLiteral("panel.title"); }
    void screenConfigurationChanged() override { m_log->calls << QStringLiteral("panel.screens"); }
    void applyAppearance() override { m_log->calls << QStringLiteral("panel.appearance"); }
    void accessibilityAppearanceChanged() override { m_log->calls << QStringLiteral("panel.accessibility"); }
    // The queries answer with fixed values and leave no entry, so asking them does not disturb an
    // expected list of calls.
    bool checkTopHover() override { return false; }
    void cancelLayoutWork() override { m_log->calls << QStringLiteral("panel.cancelLayoutWork"); }

private:
    std::shared_ptr<ShellLog> m_log;
};

class RecordingShortcut final : public GlobalShortcutInterface
{
public:
    explicit RecordingShortcut(std::shared_ptr<ShellLog> log) : m_log(std::move(log)) {}
    // Logs and then keeps the function; a later call replaces it. The member is public so that
    // code holding the concrete type can fire the shortcut.
    void setAction(std::function<void()> newAction) override
    {
        m_log->calls << QStringLiteral("shortcut.action");
        action = std::move(newAction);
    }
    bool registerKey(std::uint32_t key, std::uint32_t modifiers) override
    {
        // The first arg fills %1 and the second %2: key 5 with modifiers 2 is logged as
        // shortcut.register 5 2. Registration always succeeds.
        m_log->calls << QStringLiteral("shortcut.register %1 %2").arg(key).arg(modifiers);
        return true;
    }
    // The function passed in is dropped and never called.
    void suspend(std::function<void()>) override { m_log->calls << QStringLiteral("shortcut.suspend"); }
    void resume() override { m_log->calls << QStringLiteral("shortcut.resume"); }
    void release() override { m_log->calls << QStringLiteral("shortcut.release"); }
    std::function<void()> action;

private:
    std::shared_ptr<ShellLog> m_log;
};

class RecordingHoverMonitor final : public HoverMonitorInterface
{
public:
    explicit RecordingHoverMonitor(std::shared_ptr<ShellLog> log) : m_log(std::move(log)) {}
    // The sample argument is dropped, so this monitor never reports anything by itself.
    void start(Sample) override { m_log->calls << QStringLiteral("hover.start"); }
    void stop() override { m_log->calls << QStringLiteral("hover.stop"); }
    void requestSample() override {}

private:
    std::shared_ptr<ShellLog> m_log;
};

class RecordingNotifications final : public NotificationCoordinatorInterface
{
public:
    explicit RecordingNotifications(std::shared_ptr<ShellLog> log) : m_log(std::move(log)) {}
    void start(Snapshot snapshot, OpenHandler onOpen) override
    {
        m_log->calls << QStringLiteral("notifications.start");
        // Kept in the log and not in this object, because a test holds the log while the delegate
        // owns the services. A second start replaces both functions.
        m_log->snapshot = std::move(snapshot);
        m_log->onOpen = std::move(onOpen);
    }
    void reconcile() override { ++m_log->reconciles; }
    // Leaves the two functions in the log, so a test can still reach them after a stop.
    void stop() override {}

private:
    std::shared_ptr<ShellLog> m_log;
};

class RecordingFeatureServices final : public FeatureServicesInterface
{
public:
    // The log is copied here, not moved, because the nested coordinator needs it as well.
    explicit RecordingFeatureServices(std::shared_ptr<ShellLog> log) : m_log(log), m_notifications(log) {}
    void configure(const QString&) override
    {
        m_log->calls << QStringLiteral("features.configure");
        m_configured = true;
    }
    NotificationCoordinatorInterface* notifications() override
    {
        // Null until configure has run, so callers have to check. The pointer belongs to this
        // object and ends with it.
        return m_configured ? &m_notifications : nullptr;
    }
    void stopQuickCommands() override { m_log->calls << QStringLiteral("features.stopQuickCommands"); }
    void cancelWorkspaceOpening() override { m_log->calls << QStringLiteral("features.cancelWorkspaces"); }
    void resumeWorkspaceOpening() override {}
    void closeAllPopouts() override { m_log->calls << QStringLiteral("features.closePopouts"); }
    void stopForTermination() override { m_log->calls << QStringLiteral("features.stopForTermination"); }
    void updatePopoutAppearance() override { m_log->calls << QStringLiteral("features.popoutAppearance"); }

private:
    std::shared_ptr<ShellLog> m_log;
    RecordingNotifications m_notifications;
    bool m_configured = false;
};

// Each recorder shares ownership of the log, so a test can read it after the delegate and its
// services are gone. A caller may replace single members of the result before handing it on.
inline ShellServices recordingShellServices(const std::shared_ptr<ShellLog>& log)
{
    ShellServices services;
    services.alerts = std::make_unique<RecordingAlerts>(log);
    services.mainMenu = std::make_unique<RecordingMainMenu>(log);
    services.workbench = std::make_unique<RecordingWorkbench>(log);
    services.statusItem = std::make_unique<RecordingStatusItem>(log);
    services.compactPanel = std::make_unique<RecordingCompactPanel>(log);
    services.globalShortcut = std::make_unique<RecordingShortcut>(log);
    services.hoverMonitor = std::make_unique<RecordingHoverMonitor>(log);
    services.featureServices = std::make_unique<RecordingFeatureServices>(log);
    return services;
}

} // namespace ferrolune::test
