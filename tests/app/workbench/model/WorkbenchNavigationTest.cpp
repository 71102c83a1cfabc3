/*
 * Checks how navigation calls on the workbench uncover what they lead to. Each test sets a feature
 * route on the settings and a search or utility page on the store, calls the board or window
 * model, then reads both back. The route lives in the settings, while page, utility page, search
 * and selection live in the store, so a complete navigation has to change both.
 */
#include "WorkbenchFixture.h"
#include "app/design/LuneAppSettings.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

namespace ferrolune::test::workbenchNavigationTest {
namespace {

using namespace Qt::StringLiterals;

// The store and the workbench share one settings object, as in the application.
class WorkbenchNavigation : public ::testing::Test
{
protected:
    WorkbenchNavigation()
    {
        // The pointer goes in before build(), so the store is made with the settings the tests
        // change.
        fakes.services().settings = &settings;
        workbench = std::make_unique<FerroluneWorkbenchStore>(fakes.build(), settings);
    }

    FerroluneStore& store() { return fakes.store(); }

    // Declared ahead of the fakes because their initializer reads its path, and destroyed after
    // them.
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    LuneAppSettings settings{nullptr};
    std::unique_ptr<FerroluneWorkbenchStore> workbench;
};

// Opening a session while a feature page covers the sessions page has to uncover it.
TEST_F(WorkbenchNavigation, OpeningASessionLeavesTheFeatureRoute)
{
    store().sessionSources()->setSessions({makeSession(u"a"_s), makeSession(u"b"_s)});
    store().showPage(WorkbenchPage::sessions);
    store().sessionSources()->setSearch(u"zzz"_s);
    settings.setFeatureRoute(LuneFeature::servers);
    store().setUtilityPage(WorkbenchUtilityPage::connections);

    workbench->board().openSession(u"b"_s);
    EXPECT_FALSE(settings.featureRoute());
    EXPECT_FALSE(store().utilityPage());
    EXPECT_EQ(store().page(), WorkbenchPage::sessions);
    EXPECT_EQ(store().sessionSources()->selectedSessionID(), u"b"_s);
    EXPECT_EQ(store().sessionSources()->search(), QString());
    EXPECT_EQ(store().sessionSources()->sessionFilter(), u"全部"_s);
}

// An id that is not listed must be turned down before anything is cleared: route, search and
// selection keep their values.
TEST_F(WorkbenchNavigation, UnlistedSessionChangesNothing)
{
    store().sessionSources()->setSessions({makeSession(u"a"_s)});
    store().sessionSources()->setSearch(u"zzz"_s);
    settings.setFeatureRoute(LuneFeature::servers);
    // Read rather than assumed, so the test holds whatever setSessions selects.
    const std::optional<QString> selected = store().sessionSources()->selectedSessionID();

    workbench->board().openSession(u"gone"_s);
    EXPECT_EQ(settings.featureRoute(), LuneFeature::servers);
    EXPECT_EQ(store().page(), WorkbenchPage::usage);
    EXPECT_EQ(store().sessionSources()->search(), u"zzz"_s);
    EXPECT_EQ(store().sessionSources()->selectedSessionID(), selected);
}

TEST_F(WorkbenchNavigation, ShowingTheCurrentPageLeavesTheGuide)
{
    // The page does not change in this test, so the uncovering cannot depend on a page change.
    ASSERT_EQ(store().page(), WorkbenchPage::usage);
    store().setUtilityPage(WorkbenchUtilityPage::gettingStarted);
    settings.setFeatureRoute(LuneFeature::servers);

    workbench->window().showPage(WorkbenchPage::usage);
    EXPECT_FALSE(store().utilityPage());
    EXPECT_FALSE(settings.featureRoute());
    EXPECT_EQ(store().page(), WorkbenchPage::usage);
}

} // namespace
} // namespace ferrolune::test::workbenchNavigationTest
