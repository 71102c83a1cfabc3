#pragma once

#include "QmlWarnings.h"
#include "app/notifications/LuneNotificationCoordinator.h"
#include "app/shell/startup/DelegateFixture.h"
#include "app/tools/LuneQuickActionsService.h"
#include "app/tools/LuneSavedViewsService.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentSession.h"
#include "hooksupport/AgentHookProvider.h"
#include "tests/app/hooks/model/HookBundle.h"
#include "testsupport/shell/RealisticHome.h"

#include <QQuickItem>
#include <memory>
#include <optional>
#include <string>

class QQuickWindow;

namespace ferrolune {
class CompactPanelHost;
class LunePopoutWindows;
class OfficialHookController;
class SettingsWindowModel;
class WorkbenchModel;
class WorkbenchWindow;
} // namespace ferrolune

namespace ferrolune::test {

// The first `T` that an item under `item` holds in `property`.
template <typename T> T* held(QQuickItem* item, const char* property)
{
    if (auto* found = qobject_cast<T*>(item->property(property).value<QObject*>()))
        return found;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (T* found = held<T>(child, property))
            return found;
    }
    return nullptr;
}

// The workbench window over the demo data, with the services that the tool pages and the
// notification settings need; with `withPanel`, the real top panel beside it; with
// `withRealisticHome`, over what a person's machine holds instead, its agents connected, Claude
// Code's and Qwen Code's official hooks on and a pop-out conversation open. Any QML warning from
// launch to the end fails the test.
class WorkbenchWindowFixture : public DelegateFixture
{
protected:
    WorkbenchWindowFixture();
    ~WorkbenchWindowFixture() override;
    Q_DISABLE_COPY_MOVE(WorkbenchWindowFixture)

    void SetUp() override;
    void TearDown() override;

    QQuickWindow* window() const;
    WorkbenchModel* model() const;
    SettingsWindowModel* settingsModel() const;
    // The view the page area shows, once it is loaded.
    QQuickItem* pageView() const;
    // The page's object that answers `method` (the view's page, or a model the view holds), once
    // the page area shows one.
    QObject* pageObject(const char* method) const;
    // Calls `method` (a signature; with one string argument `argument` unless it is null) on the
    // shown page's object that answers it, once there is one.
    bool callPage(const char* method, const QString& argument = {});
    // Waits until the page area (or the settings sheet) holds a loaded page and every layout has
    // settled.
    bool settled();
    // The raw values of the features shown by a route of their own (not by a main page), in the
    // features' order: every feature page, without a test naming each.
    static QStringList featurePages();
    // Launches the application over the demo data (or the realistic home) and shows the
    // workbench window.
    void launch(FerroluneApplicationDelegate*& launched);
    // Shows the continuity page on the tab that lists every record, its first record selected;
    // that record's id, or nothing.
    std::optional<QString> showFirstRecord();
    // Whether every row of the sessions list has finished opening or closing: each row's height
    // is its own.
    bool sessionRowsAtRest() const;
    // Relays the hook event `event` of the hooked Claude Code session, as the agent would.
    void relayHook(const std::string& event, const std::string& extra = {});
    // The listed session of the realistic home whose title starts with `title`, read from an
    // agent's folder or, with `imported`, from the imported archive.
    std::optional<AgentSession> listed(const QString& title, bool imported = false) const;

    bool withPanel = false;
    bool withRealisticHome = false;
    const LuneLanguage startLanguage = LuneLocalization::shared().selection();
    LuneQuickActionsService actions{dataDirectory};
    // A terminal that takes the workspace and ends at once: none opens on the test's display.
    LuneSavedViewsService views{
        dataDirectory, [] {
            return std::optional(TerminalLauncher::Terminal{QStringLiteral("/bin/true"), {}});
        }};
    LuneNotificationCoordinator notifications;
    WorkbenchWindow* workbench = nullptr;
    CompactPanelHost* panel = nullptr;
    std::unique_ptr<RealisticHome> home;
    std::unique_ptr<HookBundle> hookBundle;
    OfficialHookController* hookController = nullptr;
    std::unique_ptr<LunePopoutWindows> popouts;
    // The session the open pop-out shows.
    QString popoutSessionID;
    std::unique_ptr<QmlWarnings> qmlWarnings;
};

} // namespace ferrolune::test
