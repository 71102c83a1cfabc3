#include "app/shell/ApplicationPages.h"

#include "app/workbench/WorkbenchModel.h"
#include "app/workbench/WorkbenchRoutes.h"

#include <gtest/gtest.h>

namespace ferrolune::test {
namespace {

using namespace Qt::StringLiterals;

// Every area the page area can show, over every page, utility page, feature route and enabled
// set, and the settings sheet, has its entry in the page table.
TEST(ApplicationPages, EveryAreaHasAnEntry)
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

    QStringList areas{WorkbenchPages::settingsArea};
    for (const WorkbenchPage page : allWorkbenchPages())
        for (const auto& utility : utilities)
            for (const auto& route : routes)
                for (const auto& enabled : enabledSets) {
                    const QString area = WorkbenchModel::pageArea(page, utility, route, enabled);
                    if (!areas.contains(area))
                        areas.append(area);
                }
    const ApplicationPages pages;
    for (const QString& area : areas)
        EXPECT_TRUE(pages.entry(area).has_value()) << area.toStdString();
}

// Each area once, in one of our modules; each view's URL a QML file named after its type under
// the module's resource prefix, given inputs the page area has.
TEST(ApplicationPages, EntriesAreWellFormed)
{
    const QStringList inputs{u"store"_s, u"model"_s, u"host"_s, u"servers"_s, u"actions"_s, u"views"_s};
    const ApplicationPages pages;
    QStringList seen;
    for (const WorkbenchPageEntry& entry : pages.entries()) {
        SCOPED_TRACE(entry.area.toStdString());
        EXPECT_FALSE(seen.contains(entry.area));
        seen.append(entry.area);
        EXPECT_TRUE(entry.module.startsWith(u"Ferrolune."_s));
        EXPECT_EQ(entry.viewUrl().scheme(), u"qrc"_s);
        EXPECT_TRUE(entry.viewUrl().path().endsWith(u"/"_s + entry.type + u".qml"_s));
        EXPECT_FALSE(entry.inputs.isEmpty());
        for (const QVariant& input : entry.inputs)
            EXPECT_TRUE(inputs.contains(input.toString())) << input.toString().toStdString();
    }
    EXPECT_FALSE(pages.entry(u"nowhere"_s));
}

// The routing table has one row per page and the page table one view per row: the workbench's
// own, or the one the shell fills the row's slot with.
TEST(ApplicationPages, OneViewPerRoute)
{
    QStringList routed;
    for (const WorkbenchRoute& route : WorkbenchRoutes::rows())
        routed.append(route.area);
    QStringList viewed;
    for (const WorkbenchPageEntry& entry : ApplicationPages().entries())
        viewed.append(entry.area);
    routed.sort();
    viewed.sort();
    EXPECT_EQ(viewed, routed);
}

} // namespace
} // namespace ferrolune::test
