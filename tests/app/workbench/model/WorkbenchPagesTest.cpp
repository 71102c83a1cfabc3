#include "app/workbench/WorkbenchPages.h"

#include "app/workbench/WorkbenchModel.h"

#include <gtest/gtest.h>

namespace ferrolune::test {
namespace {

using namespace Qt::StringLiterals;

// Every area the page area can show, over every page, utility page, feature route and enabled
// set, and the settings sheet, has its entry in the page table.
TEST(WorkbenchPages, EveryAreaHasAnEntry)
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
    for (const QString& area : areas)
        EXPECT_TRUE(WorkbenchPages::entry(area).has_value()) << area.toStdString();
}

TEST(WorkbenchPages, EntriesAreWellFormed)
{
    QStringList seen;
    for (const WorkbenchPageEntry& entry : WorkbenchPages::entries()) {
        SCOPED_TRACE(entry.area.toStdString());
        EXPECT_FALSE(seen.contains(entry.area));
        seen.append(entry.area);
        switch (entry.kind) {
        case WorkbenchPageEntry::Kind::view:
            EXPECT_TRUE(entry.target.endsWith(u".qml"_s));
            EXPECT_EQ(entry.viewUrl().scheme(), u"qrc"_s);
            break;
        case WorkbenchPageEntry::Kind::slot:
            EXPECT_FALSE(entry.target.isEmpty());
            EXPECT_TRUE(entry.viewUrl().isEmpty());
            break;
        case WorkbenchPageEntry::Kind::pending:
            EXPECT_TRUE(entry.target.isEmpty());
            EXPECT_TRUE(entry.viewUrl().isEmpty());
            break;
        }
    }
    EXPECT_FALSE(WorkbenchPages::entry(u"nowhere"_s));
}

} // namespace
} // namespace ferrolune::test
