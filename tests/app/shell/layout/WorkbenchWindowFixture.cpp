#include "WorkbenchWindowFixture.h"

#include "app/panel/FerrolunePanelStore.h"
#include "app/settings/SettingsWindowModel.h"
#include "app/shell/CompactPanelHost.h"
#include "app/shell/LuneMainMenu.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/shell/startup/NamedItem.h"
#include "app/workbench/WorkbenchModel.h"
#include "app/workbench/WorkbenchRoutes.h"
#include "tests/app/notifications/FakeNotificationTransport.h"

#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <algorithm>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

WorkbenchWindowFixture::WorkbenchWindowFixture()
    : notifications(dataDirectory, std::make_unique<FakeNotificationTransport>())
{}

WorkbenchWindowFixture::~WorkbenchWindowFixture() = default;

void WorkbenchWindowFixture::SetUp()
{
    qmlWarnings = std::make_unique<QmlWarnings>();
    sharedSettings = true;
    adjustShellServices = [this](ShellServices& services) {
        // The main menu the delegate configures again on a switch of language, as main hands it
        // to the window.
        auto mainMenu = std::make_unique<LuneMainMenu>(LuneMainMenu::Actions{});
        auto window = std::make_unique<WorkbenchWindow>([] {}, *mainMenu);
        services.mainMenu = std::move(mainMenu);
        workbench = window.get();
        workbench->setToolServices([this] { return &actions; }, [this] { return &views; });
        workbench->setNotificationCoordinator([this] { return &notifications; });
        services.workbench = std::move(window);
        if (!withPanel)
            return;
        // As the application assembles it, over the delegate's store.
        CompactPanelHost::Hooks hooks;
        hooks.businessStarted = [this] { return delegate && delegate->store(); };
        hooks.makeStore = [this]() -> std::unique_ptr<PanelStore> {
            return std::make_unique<FerrolunePanelStore>(*delegate->store());
        };
        hooks.presentWorkbench = [] {};
        hooks.hoverMonitoringChanged = [] {};
        hooks.requestHoverSample = [] {};
        hooks.uptime = [] { return 0.0; };
        hooks.reduceMotion = [] { return true; };
        hooks.compositing = [] { return true; };
        auto host = std::make_unique<CompactPanelHost>(LuneAppSettings::shared(), std::move(hooks));
        panel = host.get();
        services.compactPanel = std::move(host);
    };
}

void WorkbenchWindowFixture::TearDown()
{
    const QStringList printed = qmlWarnings->taken();
    EXPECT_TRUE(printed.isEmpty()) << printed.size() << " QML warnings:\n"
                                   << printed.join(u'\n').toStdString();
    qmlWarnings.reset();
    delegate.reset();
    LuneLocalization::shared().setSelection(startLanguage);
}

QQuickWindow* WorkbenchWindowFixture::window() const
{
    return workbench->window();
}

WorkbenchModel* WorkbenchWindowFixture::model() const
{
    return held<WorkbenchModel>(window()->contentItem(), "model");
}

SettingsWindowModel* WorkbenchWindowFixture::settingsModel() const
{
    return held<SettingsWindowModel>(window()->contentItem(), "settingsWindow");
}

QQuickItem* WorkbenchWindowFixture::pageView() const
{
    const QQuickItem* area = namedItem(window()->contentItem(), u"pageArea"_s);
    return area ? area->property("item").value<QQuickItem*>() : nullptr;
}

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

bool WorkbenchWindowFixture::settled()
{
    return QTest::qWaitFor([this] { return pageView() != nullptr; }, 10000) &&
           QQuickTest::qWaitForPolish(window(), 10000);
}

void WorkbenchWindowFixture::launch(FerroluneApplicationDelegate*& launched)
{
    launched = &makeDelegate();
    ASSERT_EQ(launched->applicationDidFinishLaunching(), std::nullopt);
    launched->presentWorkbench();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workbench->window() != nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
}

QStringList WorkbenchWindowFixture::featurePages()
{
    QStringList features;
    for (const LuneFeature feature : allLuneFeatures) {
        const QString raw = QString::fromLatin1(rawValue(feature));
        if (WorkbenchRoutes::route(raw)->pages.isEmpty())
            features.append(raw);
    }
    return features;
}

} // namespace ferrolune::test
