#pragma once

#include "QmlWarnings.h"
#include "StderrLines.h"
#include "app/notifications/LuneNotificationCoordinator.h"
#include "app/shell/startup/DelegateFixture.h"
#include "app/tools/LuneQuickActionsService.h"
#include "app/tools/LuneSavedViewsService.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentSession.h"
#include "hooksupport/AgentHookProvider.h"
#include "tests/app/hooks/model/HookBundle.h"
#include "testsupport/fakecodex/FakeCodexScript.h"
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
// `withRealisticHome`, over what a person's machine holds instead, its agents and Codex
// connected, Claude Code's and Qwen Code's official hooks on, a hook event from each, and a
// pop-out conversation open for an imported copy and for a Codex thread; with `withMenuActions`,
// the header menu acting as the application's does, but for quit, which is only counted. Any QML
// warning from launch to the end fails the test.
class WorkbenchWindowFixture : public DelegateFixture
{
protected:
    WorkbenchWindowFixture();
    ~WorkbenchWindowFixture() override;
    Q_DISABLE_COPY_MOVE(WorkbenchWindowFixture)

    void SetUp() override;
    void TearDown() override;

    // A desktop's application on the X display the run provides, where nothing but the
    // application writes on standard error; with `accessibility`, Qt's bridge to assistive
    // technology asks for the accessibility bus as it does when a screen reader runs. Nothing
    // when the test program made one already.
    static void startOnDesktop(bool accessibility);
    // Captures standard error from here on, named on the output for a run that crashes before the
    // lines are reported.
    void captureStderr();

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
    // workbench window; with `deferHome`, the realistic home is left unconnected.
    void launch(FerroluneApplicationDelegate*& launched);
    // Connects what the realistic home holds, as a person did: its agents, Codex, the official
    // hooks, an import, a followed file and the pop-outs.
    void connectHome();
    // Shows the continuity page on the tab that lists every record, its first record selected;
    // that record's id, or nothing.
    std::optional<QString> showFirstRecord();
    // Whether every row of the sessions list has finished opening or closing: each row's height
    // is its own.
    bool sessionRowsAtRest() const;
    // Relays the hook event `event` of the hooked Claude Code session (or, with `qwen`, of the
    // hooked Qwen Code session), as the agent would.
    void relayHook(const std::string& event, const std::string& extra = {}, bool qwen = false);
    // The listed session of the realistic home whose title starts with `title`, read from an
    // agent's folder or, with `imported`, from the imported archive.
    std::optional<AgentSession> listed(const QString& title, bool imported = false) const;

    bool withPanel = false;
    bool withRealisticHome = false;
    bool withMenuActions = false;
    bool deferHome = false;
    int quitRequests = 0;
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
    // The session the open pop-out shows, and the Codex thread another shows.
    QString popoutSessionID;
    QString codexPopoutSessionID;
    // The `codex` command the home's Codex answers through.
    std::unique_ptr<FakeCodexScript> codexScript;
    std::unique_ptr<QmlWarnings> qmlWarnings;
    std::unique_ptr<StderrLines> stderrLines;
};

} // namespace ferrolune::test
