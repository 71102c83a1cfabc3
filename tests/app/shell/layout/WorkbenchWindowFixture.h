#pragma once

#include "QmlWarnings.h"
#include "app/notifications/LuneNotificationCoordinator.h"
#include "app/shell/startup/DelegateFixture.h"
#include "app/tools/LuneQuickActionsService.h"
#include "app/tools/LuneSavedViewsService.h"
#include "core/localization/LuneLocalization.h"

#include <QQuickItem>
#include <memory>

class QQuickWindow;

namespace ferrolune {
class CompactPanelHost;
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
// notification settings need; with `withPanel`, the real top panel beside it. Any QML warning
// from launch to the end fails the test.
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
    // Waits until the page area (or the settings sheet) holds a loaded page and every layout has
    // settled.
    bool settled();
    // The raw values of the features shown by a route of their own (not by a main page), in the
    // features' order: every feature page, without a test naming each.
    static QStringList featurePages();
    // Launches the application over the demo data and shows the workbench window.
    void launch(FerroluneApplicationDelegate*& launched);

    bool withPanel = false;
    const LuneLanguage startLanguage = LuneLocalization::shared().selection();
    LuneQuickActionsService actions{dataDirectory};
    LuneSavedViewsService views{dataDirectory};
    LuneNotificationCoordinator notifications;
    WorkbenchWindow* workbench = nullptr;
    CompactPanelHost* panel = nullptr;
    std::unique_ptr<QmlWarnings> qmlWarnings;
};

} // namespace ferrolune::test
