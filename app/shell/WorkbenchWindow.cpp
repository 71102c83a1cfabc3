#include "app/shell/WorkbenchWindow.h"

#include "app/design/LuneAppSettings.h"
#include "app/servers/LocalServersPage.h"
#include "app/shell/CompactPanelHost.h"
#include "app/shell/LuneMainMenu.h"
#include "app/shell/RestoredWindowWatch.h"
#include "app/shell/ShellLogging.h"
#include "app/store/FerroluneStore.h"
#include "app/tools/LuneQuickActionsPage.h"
#include "app/tools/LuneSavedViewsPage.h"
#include "platform/SettingsFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>
#include <malloc.h>

namespace ferrolune {

using namespace Qt::StringLiterals;

WorkbenchWindow::WorkbenchWindow(std::function<void()> quit, LuneMainMenu& menu, QObject* parent)
    : QObject(parent), m_shell(std::move(quit)), m_menu(menu)
{}

WorkbenchWindow::~WorkbenchWindow()
{
    // The window goes before the shell its bindings read.
    m_engine.reset();
}

void WorkbenchWindow::releaseStore()
{
    // The views call into the store while they are torn down, so they go while it still stands.
    m_engine.reset();
    m_workbenchStore.reset();
}

void WorkbenchWindow::present(FerroluneStore& store)
{
    if (!m_window && !create(store))
        return;
    m_hidden.restore(*m_window);
}

void WorkbenchWindow::bringToFront()
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->raise();
    m_window->requestActivate();
}

bool WorkbenchWindow::create(FerroluneStore& store)
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // Where the static QML modules put themselves; Qt 6.4 does not look there by itself.
    m_engine->addImportPath(u"qrc:/qt/qml"_s);
    m_workbenchStore = std::make_unique<FerroluneWorkbenchStore>(store, LuneAppSettings::shared());
    m_workbenchStore->setPopoutOpener(m_popoutOpener);
    QVariantMap properties{{u"shell"_s, QVariant::fromValue(&m_shell)},
                           {u"store"_s, QVariant::fromValue<WorkbenchStore*>(m_workbenchStore.get())},
                           {u"menu"_s, QVariant::fromValue(&m_menu)},
                           {u"pageServices"_s, makePageServices()},
                           {u"screens"_s, QVariant::fromValue(settingsScreens())}};
    if (m_globalShortcut) {
        m_shortcutRegistrar = std::make_unique<ShellShortcutRegistrar>(*m_globalShortcut);
        m_shortcutRecorder =
            std::make_unique<LuneShortcutRecorder>(LuneAppSettings::shared(), *m_globalShortcut);
        properties.insert(u"shortcutRegistrar"_s,
                          QVariant::fromValue<SettingsShortcutRegistrar*>(m_shortcutRegistrar.get()));
        properties.insert(u"shortcutRecorder"_s, QVariant::fromValue(m_shortcutRecorder.get()));
    }
    if (m_notificationCoordinator)
        properties.insert(u"notificationCoordinator"_s, QVariant::fromValue(m_notificationCoordinator()));
    m_engine->setInitialProperties(properties);
    m_engine->load(QUrl(u"qrc:/qt/qml/Ferrolune/Shell/Workbench.qml"_s));
    const auto roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!m_window)
        return false;
    RestoredWindowWatch::watch(*m_window);
    // A closed workbench keeps its items but not its scene graph, GL context and freed heap.
    m_window->setPersistentGraphics(false);
    m_window->setPersistentSceneGraph(false);
    connect(m_window, &QWindow::visibleChanged, this, &WorkbenchWindow::releaseWhenHidden,
            Qt::QueuedConnection);
    // Centred once; from then on the window stays where the user puts it.
    if (const QScreen* screen = m_window->screen()) {
        QRect frame = m_window->geometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->setPosition(frame.topLeft());
    }
    restoreFrame();
    // The display picker lists the screens connected now; a removed one is gone after the signal.
    const auto refreshScreens = [this] {
        if (m_window)
            m_window->setProperty("screens", QVariant::fromValue(settingsScreens()));
    };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, refreshScreens, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, refreshScreens, Qt::QueuedConnection);
    for (const auto changed :
         {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(m_window, changed, this, &WorkbenchWindow::saveFrame);
    return true;
}

QVariantMap WorkbenchWindow::makePageServices()
{
    m_pageServices.clear();
    QVariantMap services;
    const auto add = [&](const QString& input, std::unique_ptr<QObject> service) {
        services.insert(input, QVariant::fromValue(service.get()));
        m_pageServices.push_back(std::move(service));
    };
    add(u"servers"_s, std::make_unique<LocalServersPage>(m_clipboard, m_urlOpener));
    // The tools' services exist once the feature services do; until then their pages wait.
    if (LuneQuickActionsService* actions = m_actionsService ? m_actionsService() : nullptr)
        add(u"actions"_s, std::make_unique<LuneQuickActionsPage>(*actions));
    if (LuneSavedViewsService* views = m_viewsService ? m_viewsService() : nullptr)
        add(u"views"_s, std::make_unique<LuneSavedViewsPage>(*views));
    return services;
}

void WorkbenchWindow::setToolServices(std::function<LuneQuickActionsService*()> actions,
                                      std::function<LuneSavedViewsService*()> views)
{
    m_actionsService = std::move(actions);
    m_viewsService = std::move(views);
}

// A saved frame replaces the centred one, never below the window's minimum size and never
// wholly off every screen.
void WorkbenchWindow::setPopoutOpener(std::function<void(const AgentSession&)> opener)
{
    m_popoutOpener = std::move(opener);
    if (m_workbenchStore)
        m_workbenchStore->setPopoutOpener(m_popoutOpener);
}

QQuickWindow* WorkbenchWindow::createPopout(const AgentSession& session)
{
    if (!m_engine || !m_workbenchStore)
        return nullptr;
    QQmlComponent component(m_engine.get(), QUrl(u"qrc:/qt/qml/Ferrolune/Shell/PopoutWindow.qml"_s));
    QObject* created = component.createWithInitialProperties(
        {{u"store"_s, QVariant::fromValue<WorkbenchStore*>(m_workbenchStore.get())},
         {u"sessionId"_s, session.id}});
    auto* window = qobject_cast<QQuickWindow*>(created);
    if (!window) {
        qCWarning(shellLog) << "The pop-out window could not be made:" << component.errorString();
        delete created;
        return nullptr;
    }
    return window;
}

QList<SettingsScreen> WorkbenchWindow::settingsScreens()
{
    // Named "model (name)" and identified as the top panel looks them up, so both agree.
    QList<SettingsScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QString model = screen->model().isEmpty() ? screen->manufacturer() : screen->model();
        const QString label = model.isEmpty() ? screen->name() : model + u" ("_s + screen->name() + u')';
        screens.append({.id = CompactPanelHost::luneDisplayID(*screen), .label = label});
    }
    return screens;
}

void WorkbenchWindow::restoreFrame()
{
    const QRect saved = SettingsFile::open()->value(frameKey).toRect();
    if (!saved.isValid())
        return;
    QRect frame(saved.topLeft(), saved.size().expandedTo(m_window->minimumSize()));
    const auto screens = QGuiApplication::screens();
    const bool onScreen = std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
        return screen->availableGeometry().intersects(frame);
    });
    if (!onScreen)
        frame.moveCenter(m_window->geometry().center());
    m_window->setGeometry(frame);
}

void WorkbenchWindow::saveFrame()
{
    if (m_window && m_window->visibility() == QWindow::Windowed)
        SettingsFile::open()->setValue(frameKey, m_window->geometry());
}

void WorkbenchWindow::hideApplication()
{
    m_hidden.hide();
}

void WorkbenchWindow::releaseWhenHidden()
{
    if (!m_window || !m_engine || m_window->isVisible())
        return;
    // Put away (the top panel shown in its place, Hide), the window hears of no pointer leaving:
    // what the pointer rested on would still count as hovered, its tool tip back with the window.
    QEvent left(QEvent::Leave);
    QCoreApplication::sendEvent(m_window, &left);
    m_window->releaseResources();
    m_engine->collectGarbage();
    malloc_trim(0);
}

void WorkbenchWindow::applyAppearance()
{
    // The QML surfaces follow the appearance singleton; nothing is kept on the window itself.
}

void WorkbenchWindow::setTrayHostMissing(bool missing)
{
    m_shell.setTrayHostMissing(missing);
}

} // namespace ferrolune
