#pragma once

#include "app/settings/SettingsChoices.h"
#include "app/shell/ApplicationWindows.h"
#include "app/shell/Clipboard.h"
#include "app/shell/LuneShortcutRecorder.h"
#include "app/shell/ShellShortcutRegistrar.h"
#include "app/shell/UrlOpener.h"
#include "app/shell/WorkbenchPresenterInterface.h"
#include "app/shell/WorkbenchShell.h"
#include "app/workbench/FerroluneWorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class QQmlApplicationEngine;
class QSettings;

namespace ferrolune {

class LuneMainMenu;
class LuneQuickActionsService;
class LuneSavedViewsService;

// The workbench window: a QML window of 1060 x 730, made on first presentation and then only
// shown and hidden again. Where the user last put it is kept across runs.
class WorkbenchWindow final : public QObject, public WorkbenchPresenterInterface
{
    Q_OBJECT

public:
    // The settings key of the saved frame; a new key starts a fresh layout.
    static inline const QString frameKey = QStringLiteral("FerroluneWorkbench.v3");

    // `menu` outlives the window.
    WorkbenchWindow(std::function<void()> quit, LuneMainMenu& menu, QObject* parent = nullptr);
    ~WorkbenchWindow() override;
    Q_DISABLE_COPY_MOVE(WorkbenchWindow)

    void present(FerroluneStore& store) override;
    void bringToFront() override;
    void applyAppearance() override;
    void setTrayHostMissing(bool missing) override;
    void releaseStore() override;
    // Hides the workbench, the pop-outs and About; the next presentation brings back each of them,
    // stacked as they were.
    void hideApplication();
    // A pop-out window reading one session over the workbench's store; none before the first
    // presentation. The caller owns it.
    QQuickWindow* createPopout(const AgentSession& session);
    // The services of the quick commands and terminal workspaces pages, once they exist.
    void setToolServices(std::function<LuneQuickActionsService*()> actions,
                         std::function<LuneSavedViewsService*()> views);
    // Where the workbench's pop-out requests go.
    void setPopoutOpener(std::function<void(const AgentSession&)> opener);
    // The hot key the settings window records and resets; set before the first presentation.
    void setGlobalShortcut(GlobalShortcutInterface* shortcut) { m_globalShortcut = shortcut; }
    // The system notifications' coordinator once the feature services are configured.
    void setNotificationCoordinator(std::function<QObject*()> coordinator)
    {
        m_notificationCoordinator = std::move(coordinator);
    }

    // Empty until the first presentation.
    QQuickWindow* window() const { return m_window; }
    WorkbenchShell& shell() { return m_shell; }

private:
    bool create(FerroluneStore& store);
    // Makes the services of the pages backed by one of their own, each under the input name its
    // route gives it; the one place a new such page adds its service.
    QVariantMap makePageServices();
    void restoreFrame();
    void saveFrame();
    // The connected screens for the settings' display picker.
    static QList<SettingsScreen> settingsScreens();
    void releaseWhenHidden();

    WorkbenchShell m_shell;
    LuneMainMenu& m_menu;
    std::unique_ptr<FerroluneWorkbenchStore> m_workbenchStore;
    Clipboard m_clipboard;
    UrlOpener m_urlOpener;
    GlobalShortcutInterface* m_globalShortcut = nullptr;
    std::function<QObject*()> m_notificationCoordinator;
    std::unique_ptr<ShellShortcutRegistrar> m_shortcutRegistrar;
    std::unique_ptr<LuneShortcutRecorder> m_shortcutRecorder;
    std::function<LuneQuickActionsService*()> m_actionsService;
    std::function<LuneSavedViewsService*()> m_viewsService;
    // Declared before the engine so they outlive the views it holds, which read them.
    std::vector<std::unique_ptr<QObject>> m_pageServices;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    std::function<void(const AgentSession&)> m_popoutOpener;
    ApplicationWindows m_hidden;
};

} // namespace ferrolune
