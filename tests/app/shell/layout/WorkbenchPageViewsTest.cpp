#include "app/shell/startup/DelegateFixture.h"
#include "app/workbench/WorkbenchRoutes.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>
#include <memory>

namespace ferrolune::test::workbenchPageViewsTest {
namespace {

using namespace Qt::StringLiterals;

// The application's QML modules in an offscreen application.
class WorkbenchPageViews : public DelegateFixture
{};

// The routing table against the application's QML modules: every view it names is a file of the
// resources, which the page area loads, a component that loads, and has a property for each
// input the table hands it.
TEST_F(WorkbenchPageViews, EveryViewLoadsAndTakesItsInputs)
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    for (const WorkbenchRoute& entry : WorkbenchRoutes::rows()) {
        SCOPED_TRACE(entry.area.toStdString());
        ASSERT_TRUE(QFile::exists(u':' + entry.viewUrl().path())) << entry.viewUrl().toString().toStdString();
        EXPECT_EQ(WorkbenchRoutes::pageView(entry.area).file, entry.viewUrl());
        QQmlComponent component(&engine, entry.viewUrl());
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // Without its inputs the view is not made: it is only asked what it declares.
        std::unique_ptr<QObject> view(component.beginCreate(engine.rootContext()));
        ASSERT_TRUE(view);
        for (auto input = entry.inputs.cbegin(); input != entry.inputs.cend(); ++input)
            EXPECT_GE(view->metaObject()->indexOfProperty(input.key().toUtf8().constData()), 0)
                << input.key().toStdString();
        QVariantMap absent;
        for (auto input = entry.inputs.cbegin(); input != entry.inputs.cend(); ++input)
            absent.insert(input.key(), QVariant::fromValue<QObject*>(nullptr));
        component.setInitialProperties(view.get(), absent);
        component.completeCreate();
    }
}

} // namespace
} // namespace ferrolune::test::workbenchPageViewsTest
