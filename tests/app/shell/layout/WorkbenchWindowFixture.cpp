/*
 * Assembles the application's delegate over test services, launches it, and lets layout tests
 * find, drive and wait for what the workbench window shows. SetUp makes no window: it leaves two
 * callbacks that fill in the store's and the shell's services, and the one for the shell sets the
 * raw pointers the other methods rely on. A test therefore calls launch before it asks for the
 * window, a model or a page. Pages load asynchronously, so the methods that drive them poll with a
 * time limit and report failure by their result. TearDown judges the QML warnings, then takes
 * everything down in a fixed order.
 */
#include "WorkbenchWindowFixture.h"

#include "app/continuity/ContinuityPage.h"
#include "app/hooks/OfficialHookController.h"
#include "app/panel/FerrolunePanelStore.h"
#include "app/settings/SettingsWindowModel.h"
#include "app/shell/CompactPanelHost.h"
#include "app/shell/LuneMainMenu.h"
#include "app/shell/LunePopoutWindows.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/shell/startup/NamedItem.h"
#include "app/store/CodexConnection.h"
#include "app/store/ConversationFiles.h"
#include "app/store/FerroluneStore.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/SessionSources.h"
#include "app/workbench/WorkbenchModel.h"
#include "app/workbench/WorkbenchRoutes.h"
#include "core/conversations/ConversationFileConnection.h"
#include "tests/app/notifications/FakeNotificationTransport.h"
#include "testsupport/TemporaryDirectory.h"

#include <QAbstractItemModel>
#include <QCoroTask>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

// The base class is built first, so `dataDirectory` is ready for the coordinator here.
WorkbenchWindowFixture::WorkbenchWindowFixture()
    : notifications(dataDirectory, std::make_unique<FakeNotificationTransport>())
{}

// Defaulted here and not in the header, which only forward-declares LunePopoutWindows: the
// `unique_ptr` needs the complete type to destroy it.
WorkbenchWindowFixture::~WorkbenchWindowFixture() = default;

void WorkbenchWindowFixture::SetUp()
{
    // Collecting starts before any QML is loaded, so that warnings from the launch itself count
    // too.
    qmlWarnings = std::make_unique<QmlWarnings>();
    sharedSettings = true;
    if (withRealisticHome) {
        home = std::make_unique<RealisticHome>(QString::fromStdString(temporary.file("home")), dataDirectory,
                                               currentInstant());
        // Both services were built as members, before the home was laid out over the same data
        // directory, so they read it again.
        actions.reload();
        views.reload();
        hookBundle = std::make_unique<HookBundle>();
        // The script answers with the home's own Codex data, so the home has to exist by now.
        codexScript = std::make_unique<FakeCodexScript>(nlohmann::json{{"answers", home->codexAnswers()}});
        adjustStoreServices = [this](StoreServices& services) {
            auto controller = std::make_unique<OfficialHookController>(hookBundle->location(), true);
            // The services take ownership on the next line; the raw pointer kept here is valid
            // only while their owner lives.
            hookController = controller.get();
            services.officialHookController = std::move(controller);
            services.codexExecutable = QString::fromStdString(FakeCodexScript::executable());
            // Both variables point into the temporary directory, so that a lookup through them
            // finds the test's files and not those of whoever runs the tests.
            services.environment.insert(u"CODEX_HOME"_s,
                                        QString::fromStdString(temporary.file("home/.codex")));
            services.environment.insert(u"HOME"_s, QString::fromStdString(temporary.file("home")));
        };
    }
    adjustShellServices = [this](ShellServices& services) {
        // The main menu the delegate configures again on a switch of language, as main hands it
        // to the window.
        LuneMainMenu::Actions menuActions;
        if (withMenuActions) {
            menuActions.showWorkbench = [this] { delegate->presentWorkbench(); };
            menuActions.showSettings = [this] { delegate->showSettings(); };
            menuActions.toggleCompactPanel = [this] {
                // Stays null without `withPanel`, and the toggle then does nothing.
                if (panel)
                    panel->toggleExpansion();
            };
            menuActions.hide = [this] { workbench->hideApplication(); };
            menuActions.quit = [this] { ++quitRequests; };
            menuActions.workbench = [this]() -> QWindow* { return workbench->window(); };
            menuActions.settingsShown = [this] {
                return delegate->store() && delegate->store()->showSettings();
            };
            // The pop-outs are made further down in this same callback; the lambda looks at the
            // pointer when it is called, so the order does no harm.
            menuActions.popouts = [this] { return popouts ? popouts->windows() : QList<QWindow*>(); };
        }
        auto mainMenu = std::make_unique<LuneMainMenu>(std::move(menuActions));
        // The window is given a reference to the menu. Moving the `unique_ptr` into the services
        // afterwards leaves the menu object where it is, so that reference stays good.
        auto window = std::make_unique<WorkbenchWindow>([] {}, *mainMenu);
        services.mainMenu = std::move(mainMenu);
        workbench = window.get();
        workbench->setToolServices([this] { return &actions; }, [this] { return &views; });
        workbench->setNotificationCoordinator([this] { return &notifications; });
        services.workbench = std::move(window);
        // As the application opens pop-out conversations.
        popouts = std::make_unique<LunePopoutWindows>(
            [] { return LuneAppSettings::shared().configuration().enabled.contains(LuneFeature::popout); },
            [this](const AgentSession& session) { return workbench->createPopout(session); });
        workbench->setPopoutOpener([this](const AgentSession& session) { popouts->open(session); });
        // Without the panel the callback ends here, so anything every test needs has to be set up
        // above this line.
        if (!withPanel)
            return;
        // As the application assembles it, over the delegate's store.
        CompactPanelHost::Hooks hooks;
        hooks.businessStarted = [this] { return delegate && delegate->store(); };
        hooks.makeStore = [this]() -> std::unique_ptr<PanelStore> {
            // Dereferences the delegate's store, which exists once `businessStarted` answers true.
            return std::make_unique<FerrolunePanelStore>(*delegate->store());
        };
        hooks.presentWorkbench = [] {};
        hooks.hoverMonitoringChanged = [] {};
        hooks.requestHoverSample = [] {};
        // The host's clock stands still at zero and motion is reported as reduced, so the panel's
        // state does not hang on real time.
        hooks.uptime = [] { return 0.0; };
        hooks.reduceMotion = [] { return true; };
        hooks.compositing = [] { return true; };
        auto host = std::make_unique<CompactPanelHost>(LuneAppSettings::shared(), std::move(hooks));
        panel = host.get();
        services.compactPanel = std::move(host);
    };
}

void WorkbenchWindowFixture::startOnDesktop(bool accessibility)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // Set before the application object is made, because Qt reads it while it starts up.
    if (accessibility)
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // QGuiApplication keeps referring to `argc` and `argv` for as long as it lives, so they are
    // static and not locals of this call.
    static int argc = 1;
    static char name[] = "layout_tests";
    static char* argv[] = {name, nullptr};
    // Stays for the rest of the process; later calls find the instance and return early.
    new QGuiApplication(argc, argv);
}

void WorkbenchWindowFixture::captureStderr()
{
    const QString captured = QString::fromStdString(temporary.file("stderr.txt"));
    std::printf("[ stderr   ] captured in %s\n", qPrintable(captured));
    // Flushed at once, since a crash would lose what is still buffered.
    std::fflush(stdout);
    stderrLines = std::make_unique<StderrLines>(captured);
}

// Warnings are taken before anything is destroyed, so those printed during the teardown itself do
// not fail the test.
void WorkbenchWindowFixture::TearDown()
{
    const QStringList printed = qmlWarnings->taken();
    EXPECT_TRUE(printed.isEmpty()) << printed.size() << " QML warnings:\n"
                                   << printed.join(u'\n').toStdString();
    qmlWarnings.reset();
    // The pop-outs go before the delegate, because their callback creates windows through
    // `workbench`, which was handed to the delegate's services. After the delegate's reset the raw
    // pointers to the workbench, panel and hook controller must not be used.
    popouts.reset();
    delegate.reset();
    // The language is shared by the whole process, so a test that switched it must not pass it on
    // to the next one.
    LuneLocalization::shared().setSelection(startLanguage);
    // Released last, so that what the teardown prints is still captured.
    stderrLines.reset();
}

QQuickWindow* WorkbenchWindowFixture::window() const
{
    return workbench->window();
}

// Searches the item tree for a `model` property of this very type; `held` casts each value, so a
// list's `model` of another type is passed over. Null when none is found.
WorkbenchModel* WorkbenchWindowFixture::model() const
{
    return held<WorkbenchModel>(window()->contentItem(), "model");
}

SettingsWindowModel* WorkbenchWindowFixture::settingsModel() const
{
    return held<SettingsWindowModel>(window()->contentItem(), "settingsWindow");
}

// Null both when the page area is not there and when it has no item loaded yet, which lets callers
// poll it.
QQuickItem* WorkbenchWindowFixture::pageView() const
{
    const QQuickItem* area = namedItem(window()->contentItem(), u"pageArea"_s);
    return area ? area->property("item").value<QQuickItem*>() : nullptr;
}

// `method` must be a normalized signature with its parentheses, such as `selectRecord(QString)`,
// or the lookup finds nothing. The view's own `page` is asked first, then the objects under the
// view, where the first that answers wins.
QObject* WorkbenchWindowFixture::pageObject(const char* method) const
{
    const auto answers = [method](const QObject* object) {
        return object && object->metaObject()->indexOfMethod(method) >= 0;
    };
    QQuickItem* view = pageView();
    if (!view)
        return nullptr;
    if (auto* page = view->property("page").value<QObject*>(); answers(page))
        return page;
    const QList<QObject*> objects = view->findChildren<QObject*>();
    const auto found = std::find_if(objects.begin(), objects.end(), answers);
    return found == objects.end() ? nullptr : *found;
}

bool WorkbenchWindowFixture::callPage(const char* method, const QString& argument)
{
    QObject* page = nullptr;
    if (!QTest::qWaitFor([&] { return (page = pageObject(method)) != nullptr; }, 10000))
        return false;
    // Invoking takes the bare name: `selectRecord(QString)` has its parenthesis at index 12, which
    // leaves `selectRecord`.
    const QByteArray name = QByteArray(method).left(QByteArray(method).indexOf('('));
    // Null and empty differ here: a null string calls the method without arguments, while an empty
    // one that is not null is still passed.
    return argument.isNull() ? QMetaObject::invokeMethod(page, name.constData())
                             : QMetaObject::invokeMethod(page, name.constData(), Q_ARG(QString, argument));
}

// The page has to be loaded first, since polishing a window without it would prove nothing about
// its layout. Each wait has its own ten seconds, and the second is skipped when the first fails.
bool WorkbenchWindowFixture::settled()
{
    return QTest::qWaitFor([this] { return pageView() != nullptr; }, 10000) &&
           QQuickTest::qWaitForPolish(window(), 10000);
}

// Returns through a reference because the ASSERT macros need a void function. `launched` is set
// before the first assertion, so a caller has to look for a fatal failure and not for null.
void WorkbenchWindowFixture::launch(FerroluneApplicationDelegate*& launched)
{
    launched = &makeDelegate();
    ASSERT_EQ(launched->applicationDidFinishLaunching(), std::nullopt);
    launched->presentWorkbench();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workbench->window() != nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    if (withRealisticHome && !deferHome) {
        // A fatal failure in a called function ends only that function; this makes it end the
        // launch as well.
        ASSERT_NO_FATAL_FAILURE(connectHome());
    }
}

// Needs a launched delegate and the home, hook bundle and controller that SetUp makes with
// `withRealisticHome`. The steps build on one another: hooks before relayed events, the import
// before its pop-out, Codex's threads before theirs.
void WorkbenchWindowFixture::connectHome()
{
    FerroluneStore& store = *delegate->store();
    for (const AgentProvider& agent : RealisticHome::directoryAgents())
        store.localAgentConnections()->connectLocalAgent(agent);
    SessionSources* sources = store.sessionSources();
    const auto titles = [sources] {
        QStringList all;
        for (const AgentSession& session : sources->sessions())
            all << session.provider.rawValue() + u": "_s + session.title;
        return all.join(u'\n').toStdString();
    };
    // Sessions are listed some time after connecting, so this waits until the demo data is gone
    // and the home's sessions are all counted.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !sources->showingDemoData() && sources->sessions().size() >= RealisticHome::sessionCount();
        },
        20000))
        << titles();

    // Claude Code's and Qwen Code's official hooks, consented to with a backup of their settings.
    ASSERT_TRUE(hookController && hookController->context())
        << hookController->error().value_or(QString()).toStdString();
    for (const auto& [provider, folder] :
         {std::pair{AgentHookProvider::claude, "/.claude"}, std::pair{AgentHookProvider::qwen, "/.qwen"}}) {
        // The parent folder is made before the agent's. The results are ignored, as either folder
        // may exist already.
        const std::string directory = hookBundle->testHome() + folder;
        ::mkdir(hookBundle->testHome().c_str(), 0700);
        ::mkdir(directory.c_str(), 0700);
        // Written before the preview, so that the plan is made over existing settings.
        writeFile(directory + "/settings.json", "{\"model\": \"opus\"}\n");
        QCoro::waitFor(hookController->preview(provider, false, false));
        ASSERT_TRUE(hookController->pendingPlan())
            << hookController->error().value_or(QString()).toStdString();
        QCoro::waitFor(hookController->applyPending(true));
        ASSERT_TRUE(hookController->isEnabled(provider))
            << hookController->error().value_or(QString()).toStdString();
    }
    relayHook("SessionStart");
    relayHook("UserPromptSubmit", {}, true);

    // Codex, connected from its card: its threads listed beside the agents' sessions.
    CodexConnection& codexConnection = *store.codexConnection();
    // Lets a refresh already under way finish before asking for another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !codexConnection.codexIsRefreshing(); }, 10000));
    codexConnection.refreshCodex(true);
    const auto codexThread = [sources]() -> std::optional<AgentSession> {
        for (const AgentSession& session : sources->sessions()) {
            if (session.provider == AgentProvider::codex &&
                session.title == RealisticHome::codexTitles().constFirst())
                return session;
        }
        return std::nullopt;
    };
    // A connection alone is not enough: the thread must also be listed, as its window is opened
    // from it below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return codexConnection.codexIsConnected() && codexThread(); }, 20000))
        << codexConnection.codexConnectionError().value_or(QString()).toStdString() << "\n"
        << titles();

    // A copy of a listed log imported, and a log exported by hand followed.
    ConversationFileConnection copy;
    copy.prepareSelection(QUrl::fromLocalFile(home->hookedSessionLog()).toString(),
                          ConversationImportFormat::claudeJSONL, false);
    ASSERT_TRUE(copy.preview()) << copy.selectionError().value_or(QString()).toStdString();
    ConversationFiles& files = *store.conversationFiles();
    files.importConversations(copy.preview()->batch, false);
    files.runFileOperation(ConversationFiles::FileOperation::select(
        QUrl::fromLocalFile(home->looseLog()).toString(), ConversationImportFormat::claudeJSONL));
    // Selecting and confirming both run in the background, so the preview must be there before the
    // confirmation is sent.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !files.fileOperationRunning() && files.fileConnection().previewURL(); }, 10000));
    files.runFileOperation(
        ConversationFiles::FileOperation::of(ConversationFiles::FileOperation::Kind::confirm));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !files.fileOperationRunning() && files.fileConnection().canRefresh(); }, 10000));

    // The imported copy, whose messages the archive holds, open in a window of its own.
    const std::optional<AgentSession> popped = listed(u"Fix the flaky pop-out search test"_s, true);
    ASSERT_TRUE(popped) << titles();
    popoutSessionID = popped->id;
    popouts->open(*popped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popouts->window(popped->id) != nullptr; }, 10000));
    QQuickWindow* popout = popouts->window(popped->id);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popout));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return namedItem(popout->contentItem(), u"queryField"_s, true) != nullptr; }, 10000))
        << "the pop-out never showed the conversation";

    // A Codex thread's window, which reads its latest turns from the app-server.
    const std::optional<AgentSession> thread = codexThread();
    ASSERT_TRUE(thread);
    codexPopoutSessionID = thread->id;
    popouts->open(*thread);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popouts->window(thread->id) != nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popouts->window(thread->id)));
}

std::optional<QString> WorkbenchWindowFixture::showFirstRecord()
{
    delegate->store()->showPage(WorkbenchPage::continuity);
    QObject* page = nullptr;
    // The previous page may still be shown after the switch; waiting for an object with this
    // method makes sure the right one has arrived.
    if (!QTest::qWaitFor([&] { return (page = pageObject("selectRecord(QString)")) != nullptr; }, 10000) ||
        !QMetaObject::invokeMethod(page, "chooseFilter",
                                   Q_ARG(QString, ContinuityPage::filterOptions().constLast())))
        return std::nullopt;
    const auto* records = page->property("records").value<QAbstractItemModel*>();
    if (!records || records->rowCount() == 0)
        return std::nullopt;
    // `roleNames` maps numbers to names, so the role's number is found by looking the name up in
    // reverse.
    const QString id = records->index(0, 0).data(records->roleNames().key("recordId")).toString();
    if (!QMetaObject::invokeMethod(page, "selectRecord", Q_ARG(QString, id)) ||
        !QTest::qWaitFor([&] { return page->property("currentRecordId").toString() == id; }, 5000))
        return std::nullopt;
    return id;
}

// Walks every item below the window. Items without a `toggling` property pass, so a window with no
// session rows counts as at rest. A height within half a pixel of the implicit one is settled:
// 40.4 against 40 passes, 41 does not.
bool WorkbenchWindowFixture::sessionRowsAtRest() const
{
    const std::function<bool(const QQuickItem*)> atRest = [&](const QQuickItem* item) {
        // A session row animates its height while it opens or closes.
        if (item->property("toggling").isValid() &&
            (item->property("toggling").toBool() || qAbs(item->height() - item->implicitHeight()) >= 0.5))
            return false;
        const QList<QQuickItem*> children = item->childItems();
        return std::all_of(children.cbegin(), children.cend(), atRest);
    };
    return atRest(window()->contentItem());
}

void WorkbenchWindowFixture::relayHook(const std::string& event, const std::string& extra, bool qwen)
{
    const QString session = qwen ? RealisticHome::qwenSessionID() : RealisticHome::hookedSessionID();
    nlohmann::json input{{"hook_event_name", event},
                         {"session_id", session.toStdString()},
                         {"prompt_id", "p1"},
                         {"cwd", home->projectFolder(0).toStdString()}};
    // `extra` must be a JSON object; its keys replace those above, so `{"prompt_id": "p2"}` takes
    // the place of `p1`.
    if (!extra.empty())
        input.update(nlohmann::json::parse(extra));
    // The settings file has to belong to the agent whose session is named in the input, so both
    // follow `qwen`.
    HookBundle::runHook(*hookController,
                        qwen ? hookBundle->testHome() + "/.qwen/settings.json" : hookBundle->claudeSettings(),
                        event, input.dump());
}

std::optional<AgentSession> WorkbenchWindowFixture::listed(const QString& title, bool imported) const
{
    for (const AgentSession& session : delegate->store()->sessionSources()->sessions()) {
        // An id from an agent's folder has the prefix, so the comparison keeps it when `imported`
        // is false and drops it when true. With `imported`, any session without the prefix
        // matches, and the first one listed wins.
        if (session.title.startsWith(title) && session.id.startsWith(u"local-directory:"_s) != imported)
            return session;
    }
    return std::nullopt;
}

QStringList WorkbenchWindowFixture::featurePages()
{
    QStringList features;
    for (const LuneFeature feature : allLuneFeatures) {
        const QString raw = QString::fromLatin1(rawValue(feature));
        // A feature shown on a main page has that page in its route's `pages`. The route is
        // dereferenced unchecked, so each feature needs one in the table.
        if (WorkbenchRoutes::route(raw)->pages.isEmpty())
            features.append(raw);
    }
    return features;
}

} // namespace ferrolune::test
