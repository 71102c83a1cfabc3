#include "app/workbench/WorkbenchRoutes.h"

#include <gtest/gtest.h>
#include <vector>

namespace ferrolune::test::workbenchRoutesTest {
namespace {

using namespace Qt::StringLiterals;

QString raw(LuneFeature feature)
{
    return QString::fromLatin1(rawValue(feature));
}

// Every area the page area can show, over every page, utility page, feature route and enabled
// set, and the settings sheet.
QStringList reachableAreas()
{
    std::vector<std::optional<WorkbenchUtilityPage>> utilities{std::nullopt};
    for (const WorkbenchUtilityPage utility :
         {WorkbenchUtilityPage::connections, WorkbenchUtilityPage::gettingStarted})
        utilities.emplace_back(utility);
    std::vector<std::optional<LuneFeature>> routes{std::nullopt};
    std::vector<std::set<LuneFeature>> enabledSets{{}, {allLuneFeatures.begin(), allLuneFeatures.end()}};
    for (const LuneFeature feature : allLuneFeatures) {
        routes.emplace_back(feature);
        enabledSets.push_back({feature});
    }
    QStringList areas{WorkbenchRoutes::settingsArea};
    for (const WorkbenchPage page : allWorkbenchPages())
        for (const auto& utility : utilities)
            for (const auto& route : routes)
                for (const auto& enabled : enabledSets) {
                    const QString area = WorkbenchRoutes::area(page, utility, route, enabled);
                    if (!areas.contains(area))
                        areas.append(area);
                }
    return areas;
}

// Each area the page area can show has its row, and every row is reachable.
TEST(WorkbenchRoutes, EveryAreaHasARowAndEveryRowIsReached)
{
    const QStringList areas = reachableAreas();
    for (const QString& area : areas)
        EXPECT_NE(WorkbenchRoutes::route(area), nullptr) << area.toStdString();
    for (const WorkbenchRoute& route : WorkbenchRoutes::rows())
        EXPECT_TRUE(areas.contains(route.area)) << route.area.toStdString();
    EXPECT_EQ(WorkbenchRoutes::route(u"nowhere"_s), nullptr);
}

// A feature's route shows the row named after the feature, gated by it.
TEST(WorkbenchRoutes, EveryFeatureHasARow)
{
    for (const LuneFeature feature : allLuneFeatures) {
        SCOPED_TRACE(rawValue(feature));
        const WorkbenchRoute* route = WorkbenchRoutes::route(raw(feature));
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->feature, feature);
    }
}

// Each area once; each view a type of one of our modules, with its file under the module's
// resource prefix, given inputs the page area has.
TEST(WorkbenchRoutes, RowsAreWellFormed)
{
    const QStringList inputs{u"store"_s, u"model"_s, u"host"_s, u"servers"_s, u"actions"_s, u"views"_s};
    QStringList seen;
    for (const WorkbenchRoute& route : WorkbenchRoutes::rows()) {
        SCOPED_TRACE(route.area.toStdString());
        EXPECT_FALSE(seen.contains(route.area));
        seen.append(route.area);
        EXPECT_TRUE(route.module.startsWith(u"Ferrolune."_s));
        EXPECT_FALSE(route.view.isEmpty());
        EXPECT_FALSE(route.inputs.isEmpty());
        for (const QVariant& input : route.inputs)
            EXPECT_TRUE(inputs.contains(input.toString())) << input.toString().toStdString();
    }
}

TEST(WorkbenchRoutes, ViewUrlFollowsTheModule)
{
    const WorkbenchRoute usage{.area = u"usage"_s, .module = u"Ferrolune.Usage"_s, .view = u"UsageView"_s};
    EXPECT_EQ(usage.viewUrl(), QUrl(u"qrc:/qt/qml/Ferrolune/Usage/UsageView.qml"_s));
}

// This program links the workbench's module and no other: the workbench's own views load, the
// others show their placeholder with the inputs they would take, and an unknown area has none.
TEST(WorkbenchRoutes, PageViewsOfModulesTheProgramLacksArePlaceholders)
{
    struct Case
    {
        QString area;
        bool loads;
    };
    const Case cases[] = {
        {u"kanban"_s, true},
        {WorkbenchRoutes::disabledArea, true},
        {u"servers"_s, false},
        {WorkbenchRoutes::settingsArea, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.area.toStdString());
        const WorkbenchPageView view = WorkbenchRoutes::pageView(test.area);
        EXPECT_EQ(view.file.isEmpty(), !test.loads);
        EXPECT_EQ(view.inputs, WorkbenchRoutes::route(test.area)->inputs);
    }
    EXPECT_EQ(WorkbenchRoutes::pageView(u"nowhere"_s), WorkbenchPageView{});
}

} // namespace
} // namespace ferrolune::test::workbenchRoutesTest
