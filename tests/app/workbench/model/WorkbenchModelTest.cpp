/*
 * Exercises the workbench model against a fake store, together with the route functions that
 * decide which area is shown and which sidebar entry is marked. A test fills `store->next`, then
 * either attaches the model, which takes that state as its starting point, or publishes, which
 * presents it as a change and lets the model's observers react. Calls on the model travel the
 * other way and are read back from `store->next` or from the store's list of calls. Several tests
 * hinge on whether a value was set before attaching or after.
 */
#include "app/workbench/WorkbenchModel.h"

#include "WorkbenchFixture.h"
#include "app/workbench/WorkbenchRoutes.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune::test::workbenchModelTest {
namespace {

using namespace Qt::StringLiterals;
using Page = WorkbenchPage;
using Utility = WorkbenchUtilityPage;
using F = LuneFeature;

class WorkbenchModelTest : public WorkbenchTest
{
protected:
    // Left to each test rather than done in a constructor, so that the state the model sees first
    // can be prepared beforehand.
    void attach() { model.setStore(store.get()); }
    // The feature entries, the marked one starred.
    QStringList sidebar() const
    {
        QStringList titles;
        for (const LuneFeature feature : model.sidebarEntries().features()) {
            const QString entry = QString::fromLatin1(rawValue(feature));
            // The star joins the selection to the list, so one comparison checks order, presence
            // and mark: `sessions*`, `kanban` means that sessions is marked.
            titles.append(entry + (entry == model.sidebarSelection() ? u"*"_s : QString()));
        }
        return titles;
    }
    QStringList segments() const
    {
        QStringList pages;
        for (const WorkbenchSegment& segment : model.segments())
            pages.append(segment.page);
        return pages;
    }

    // Holds a plain pointer to the store. As a member of the derived class it is destroyed before
    // the store in the base class.
    WorkbenchModel model;
};

// One state of page, utility page, route and enabled features, with the name expected for it. An
// empty optional means that nothing of that kind is open. The segment test reuses it, with an
// empty `area` where no segment is selected.
struct AreaCase
{
    const char* name;
    Page page;
    std::optional<Utility> utility;
    std::optional<F> route;
    std::set<F> enabled;
    QString area;
};

TEST(WorkbenchPageArea, UtilityThenEnabledRouteThenPage)
{
    const std::set<F> all{allLuneFeatures.begin(), allLuneFeatures.end()};
    // The order of precedence, case by case. A utility page wins even over an enabled route, and a
    // route counts only while its feature is enabled. With kanban as the route and only sessions
    // enabled, the route is skipped and the sessions page shows. A page whose feature is off gives
    // `disabled`, but continuity needs no feature.
    const AreaCase cases[] = {
        {"guide over a route", Page::sessions, Utility::gettingStarted, F::routes, all, u"gettingStarted"_s},
        {"connections", Page::usage, Utility::connections, std::nullopt, all, u"connections"_s},
        {"enabled route", Page::sessions, std::nullopt, F::kanban, all, u"kanban"_s},
        {"disabled route passed over", Page::sessions, std::nullopt, F::kanban, {F::sessions}, u"sessions"_s},
        {"board reads as sessions", Page::board, std::nullopt, std::nullopt, all, u"sessions"_s},
        {"board without sessions", Page::board, std::nullopt, std::nullopt, {F::usage}, u"disabled"_s},
        {"usage off", Page::usage, std::nullopt, std::nullopt, {F::sessions}, u"disabled"_s},
        {"continuity whatever is enabled", Page::continuity, std::nullopt, std::nullopt, {}, u"continuity"_s},
    };
    for (const AreaCase& test : cases)
        EXPECT_EQ(WorkbenchRoutes::area(test.page, test.utility, test.route, test.enabled), test.area)
            << test.name;
}

// Whatever the page shown, the entry marked is the one that opens it; the placeholder of a
// switched-off page and the settings sheet mark none.
TEST(WorkbenchPageArea, TheMarkedEntryOpensTheAreaShown)
{
    // The areas with an entry map to their own name. The last row is a name no area has: it must
    // give an empty string and not be handed back as if it were an entry.
    const std::pair<QString, QString> cases[] = {
        {u"gettingStarted"_s, u"gettingStarted"_s},
        {u"connections"_s, u"connections"_s},
        {u"usage"_s, u"usage"_s},
        {u"sessions"_s, u"sessions"_s},
        {u"continuity"_s, u"continuity"_s},
        {u"popout"_s, u"popout"_s},
        {u"routes"_s, u"routes"_s},
        {u"actions"_s, u"actions"_s},
        {u"views"_s, u"views"_s},
        {u"servers"_s, u"servers"_s},
        {u"kanban"_s, u"kanban"_s},
        {u"disabled"_s, QString()},
        {u"settings"_s, QString()},
        {u"nowhere"_s, QString()},
    };
    for (const auto& [area, entry] : cases)
        EXPECT_EQ(WorkbenchRoutes::sidebarEntry(area), entry) << area.toStdString();
}

TEST_F(WorkbenchModelTest, SidebarAndSegmentsFollowTheEnabledSet)
{
    store->next.window.page = Page::board;
    store->next.settings.enabledFeatures = {};
    attach();
    EXPECT_TRUE(sidebar().isEmpty());
    // Continuity remains as a segment with every feature switched off, so the row of segments is
    // not empty even when the sidebar is.
    EXPECT_EQ(segments(), QStringList{u"continuity"_s});

    // A set keeps no order of insertion, so the sidebar order expected below does not come from
    // the way these two are written.
    store->next.settings.enabledFeatures = {F::kanban, F::sessions};
    store->next.window.page = Page::sessions;
    store->publish();
    EXPECT_EQ(sidebar(), (QStringList{u"sessions*"_s, u"kanban"_s}));
    // Kanban gains a sidebar entry but no segment; segments exist for main pages only.
    EXPECT_EQ(segments(), (QStringList{u"sessions"_s, u"continuity"_s}));

    store->next.settings.enabledFeatures = {allLuneFeatures.begin(), allLuneFeatures.end()};
    store->next.window.page = Page::board;
    store->publish();
    // The board page shows the sessions list: its entry is the one marked.
    EXPECT_EQ(sidebar().size(), 8);
    EXPECT_EQ(sidebar().filter(u"*"_s), QStringList{u"sessions*"_s});
    EXPECT_EQ(segments(), (QStringList{u"usage"_s, u"sessions"_s, u"continuity"_s}));
    EXPECT_EQ(model.selectedSegment(), u"sessions"_s);
}

TEST_F(WorkbenchModelTest, TheSelectedSegmentNamesThePageShown)
{
    const std::set<F> all{allLuneFeatures.begin(), allLuneFeatures.end()};
    // A segment is selected only when its page is really what shows. A utility page or an enabled
    // route on top clears the selection, and so does a page that is switched off. A route that is
    // switched off covers nothing, so in the last row sessions stays selected.
    const AreaCase cases[] = {
        {"usage", Page::usage, std::nullopt, std::nullopt, all, u"usage"_s},
        {"sessions", Page::sessions, std::nullopt, std::nullopt, all, u"sessions"_s},
        {"board page shows sessions", Page::board, std::nullopt, std::nullopt, all, u"sessions"_s},
        {"continuity", Page::continuity, std::nullopt, std::nullopt, all, u"continuity"_s},
        {"quick folders over usage", Page::usage, std::nullopt, F::routes, all, QString()},
        {"local services over usage", Page::usage, std::nullopt, F::servers, all, QString()},
        {"kanban over the board", Page::board, std::nullopt, F::kanban, all, QString()},
        {"guide over continuity", Page::continuity, Utility::gettingStarted, std::nullopt, all, QString()},
        {"connections over sessions", Page::sessions, Utility::connections, std::nullopt, all, QString()},
        {"usage switched off", Page::usage, std::nullopt, std::nullopt, {F::sessions}, QString()},
        {"switched-off route passed over",
         Page::sessions,
         std::nullopt,
         F::kanban,
         {F::sessions},
         u"sessions"_s},
    };
    attach();
    for (const AreaCase& test : cases) {
        SCOPED_TRACE(test.name);
        store->next.window.page = test.page;
        store->next.window.utilityPage = test.utility;
        store->next.window.featureRoute = test.route;
        store->next.settings.enabledFeatures = test.enabled;
        // Published without the page observers, which would clear the utility and the route.
        model.setStore(nullptr);
        // Attaching anew makes each row a starting state, so the rows do not influence one another
        // through the observers.
        attach();
        EXPECT_EQ(model.selectedSegment(), test.area);
    }
}

// Nothing is published by hand here: each call on the model must itself bring the store to the
// expected state.
TEST_F(WorkbenchModelTest, SidebarEntriesNavigate)
{
    attach();
    // Left open so that choosing a feature has a utility page to close.
    store->next.window.utilityPage = Utility::connections;
    model.chooseFeature(u"routes"_s);
    EXPECT_EQ(store->next.window.featureRoute, F::routes);
    EXPECT_FALSE(store->next.window.utilityPage);
    // A feature shown as a route lies over the main page and leaves the page as it was.
    EXPECT_EQ(store->next.window.page, Page::usage);

    // The guide covers the route without clearing it: the route is still set below, yet the area
    // shown is the guide, since a utility page comes first.
    model.showGuide();
    EXPECT_EQ(store->next.window.utilityPage, Utility::gettingStarted);
    EXPECT_EQ(store->next.window.featureRoute, F::routes);
    EXPECT_EQ(model.pageArea(), u"gettingStarted"_s);

    // Sessions is a main page and not a route, so choosing it sets the page and clears both the
    // route and the utility page.
    model.chooseFeature(u"sessions"_s);
    EXPECT_EQ(store->next.window.page, Page::sessions);
    EXPECT_FALSE(store->next.window.featureRoute);
    EXPECT_FALSE(store->next.window.utilityPage);

    model.selectSegment(u"continuity"_s);
    EXPECT_EQ(store->next.window.page, Page::continuity);
    // The board is a page but not one of the segments, so the request is ignored and the page
    // stays at continuity.
    model.selectSegment(u"board"_s);
    EXPECT_EQ(store->next.window.page, Page::continuity);
}

TEST_F(WorkbenchModelTest, PageObserverClearsRouteAndUtilityOnAChange)
{
    store->next.window.featureRoute = F::routes;
    attach();
    // The same page the model attached with. A publish without a change of page must leave the
    // route open, or any refresh of the store would close it.
    store->next.window.page = Page::usage;
    store->publish();
    EXPECT_EQ(store->next.window.featureRoute, F::routes);

    // Now the page differs from the last one seen, and the route that covered the old page is
    // dropped.
    store->next.window.page = Page::continuity;
    store->publish();
    EXPECT_FALSE(store->next.window.featureRoute);
}

// A main page, the feature set that arrives while it is shown, and the page and route expected
// once the observer has reacted.
struct RepairCase
{
    const char* name;
    Page page;
    std::set<F> enabled;
    Page expectedPage;
    std::optional<F> expectedRoute;
};

TEST_F(WorkbenchModelTest, FeatureSetObserverRepairsALostMainPage)
{
    // When the page shown loses its feature, the other main page takes over if it is enabled. With
    // both off, the first remaining feature opens as a route: of kanban and routes that is routes,
    // and the page value stays at sessions. With nothing enabled, continuity is left. Continuity
    // itself is never moved away from.
    const RepairCase cases[] = {
        {"sessions off goes to usage", Page::sessions, {F::usage, F::kanban}, Page::usage, std::nullopt},
        {"both off opens the first feature",
         Page::sessions,
         {F::kanban, F::routes},
         Page::sessions,
         F::routes},
        {"none goes to continuity", Page::usage, {}, Page::continuity, std::nullopt},
        {"usage off goes to sessions", Page::usage, {F::sessions}, Page::sessions, std::nullopt},
        {"continuity stays", Page::continuity, {}, Page::continuity, std::nullopt},
    };
    for (const RepairCase& test : cases) {
        SCOPED_TRACE(test.name);
        store = std::make_unique<FakeWorkbenchStore>();
        store->next.window.page = test.page;
        attach();
        // Changed after attaching, so that it reaches the model as a change of the feature set and
        // not as its starting state.
        store->next.settings.enabledFeatures = test.enabled;
        store->publish();
        EXPECT_EQ(store->next.window.page, test.expectedPage);
        EXPECT_EQ(store->next.window.featureRoute, test.expectedRoute);
    }
}

// Sessions is switched off here too, but an enabled route already covers it. The lost page is not
// visible, so no repair takes place and the page value is kept.
TEST_F(WorkbenchModelTest, ARouteIsLeftToTheSettings)
{
    store->next.window.page = Page::sessions;
    store->next.window.featureRoute = F::kanban;
    attach();
    store->next.settings.enabledFeatures = {F::kanban};
    store->publish();
    EXPECT_EQ(store->next.window.page, Page::sessions);
}

TEST_F(WorkbenchModelTest, BannersInOrderAsPlainText)
{
    // Set in a different order from the one expected: storage comes first, then import, then
    // source opening. The tags must come out as they went in, so whatever displays a banner has to
    // treat it as plain text.
    store->next.window.sourceOpenError = u"<b>open</b>"_s;
    store->next.detail.storageError = u"storage"_s;
    store->next.window.importStorageError = u"import"_s;
    attach();
    EXPECT_EQ(model.banners(), (QStringList{u"storage"_s, u"import"_s, u"<b>open</b>"_s}));
}

TEST_F(WorkbenchModelTest, FooterDemoAndRealWithCodexStatus)
{
    // Demo data hides the connection status, even though the store reports a live connection.
    store->next.sessions.showingDemoData = true;
    store->next.window.codexIsConnected = true;
    store->next.window.codexConnectionStatus = u"live"_s;
    attach();
    WorkbenchFooter footer = model.footer();
    EXPECT_EQ(footer.source, u"示例数据"_s);
    EXPECT_EQ(footer.detail, u"仅供体验"_s);
    EXPECT_EQ(footer.codexStatus, QString());

    store->next.sessions.showingDemoData = false;
    store->next.sessions.sessions = {makeSession(u"a"_s), makeSession(u"b"_s)};
    store->publish();
    // The footer is held by value, so it has to be fetched again after each publish.
    footer = model.footer();
    EXPECT_EQ(footer.source, u"本机来源"_s);
    EXPECT_EQ(footer.detail, u"2 项动态"_s);
    EXPECT_EQ(footer.codexStatus, u"live"_s);

    // The status text is still set in the store, but without a connection or an earlier read it is
    // not shown.
    store->next.window.codexIsConnected = false;
    store->publish();
    EXPECT_EQ(model.footer().codexStatus, QString());
    // A recorded read is enough to bring the status back while the connection stays off.
    store->next.window.codexLastReadAt = 1;
    store->publish();
    EXPECT_EQ(model.footer().codexStatus, u"live"_s);
}

TEST_F(WorkbenchModelTest, ReminderItem)
{
    attach();
    EXPECT_EQ(model.footer().reminder, QString());

    store->next.window.dueRecordIDs = {u"r1"_s, u"r2"_s};
    // Set together with two due records to show which one wins: the storage error does, and
    // opening it leads to the continuity page instead of a record.
    store->next.window.reminderStorageError = u"broken"_s;
    store->publish();
    EXPECT_EQ(model.footer().reminder, u"error"_s);
    model.openReminder();
    EXPECT_EQ(store->next.window.page, Page::continuity);

    store->next.window.reminderStorageError.reset();
    store->publish();
    EXPECT_EQ(model.footer().reminderText, u"2 件事待回看"_s);
    model.openReminder();
    // With two records due, the first in the list is the one opened.
    EXPECT_TRUE(store->calls.contains({WorkbenchIntent::openRecord, {u"r1"_s}}));
}

TEST_F(WorkbenchModelTest, SettingsSheet)
{
    attach();
    model.openFeatureSettings();
    EXPECT_TRUE(store->next.window.showSettings);
    EXPECT_TRUE(store->calls.contains({WorkbenchIntent::setSettingsDestination, {u"options"_s}}));
    // Follows the sheet through its whole life: requested, reported as shown, then dismissed.
    model.settingsSheetShown();
    model.settingsSheetDismissed();
    EXPECT_FALSE(store->next.window.showSettings);
    // Dismissal also resets `showSettings`; that change must not cause a second dismissal to be
    // sent.
    EXPECT_EQ(store->calls.count({WorkbenchIntent::settingsSheetDismissed}), 1);
}

// No store is attached, so the width depends on the language alone.
TEST_F(WorkbenchModelTest, SidebarWidthPerLanguage)
{
    LuneLocalization::shared().setSelection(LuneLanguage::english);
    EXPECT_EQ(model.sidebarWidth(), 194);
    // The selection is shared by the whole process. Ending on Chinese matters, because other tests
    // here compare Chinese footer texts.
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(model.sidebarWidth(), 158);
}

} // namespace
} // namespace ferrolune::test::workbenchModelTest
