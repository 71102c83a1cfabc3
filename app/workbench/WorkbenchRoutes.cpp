/*
 * Holds the routing table and answers from it which area to show, and which title, sidebar entry
 * and view belong to that area. area() first reduces the page, the utility page, the feature route
 * and the enabled switches to one area name; the other lookups then take that name and find its
 * row. The table is built once and not changed afterwards, so the pointers and references route()
 * returns stay valid.
 */
#include "app/workbench/WorkbenchRoutes.h"

#include "core/localization/LuneL.h"

#include <QFile>
#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// Names an area after its feature. area() returns this same text for a feature route, so the row
// of a feature that can be routed to must have it as its area, also where the row spells the area
// as a literal.
QString raw(LuneFeature feature)
{
    return QString::fromLatin1(rawValue(feature));
}

// The modules the views live in, by URI.
const QString workbench = u"Ferrolune.Workbench"_s;
const QString shell = u"Ferrolune.Shell"_s;
const QString tools = u"Ferrolune.Tools"_s;

// The workbench's own views read the store; the shell's pages take the window that hosts them,
// which holds the services they are built over; the pages backed by a service of their own take
// that service as their `page`.
const QVariantMap store{{u"store"_s, u"store"_s}};
const QVariantMap host{{u"host"_s, u"host"_s}};

// The key is the view's property and the value the page area's input: service("servers") sets the
// view's `page` from the input `servers`.
QVariantMap service(const QString& input)
{
    return {{u"page"_s, input}};
}

} // namespace

QUrl WorkbenchRoute::viewUrl() const
{
    // "Ferrolune.Servers" with "LocalServersView" gives
    // qrc:/qt/qml/Ferrolune/Servers/LocalServersView.qml. Empty names are not handled here, so a
    // row has to give both module and view.
    return QUrl(u"qrc:/qt/qml/"_s + QString(module).replace(u'.', u'/') + u'/' + view + u".qml"_s);
}

// The rows copy this file's module names and input maps on the first call, which must therefore
// come after those constants are initialised. Fields in a row must follow their order in
// WorkbenchRoute, as designated initialisers require. Titles are kept as keys because the table is
// built once, while the interface language is applied on lookup.
const QList<WorkbenchRoute>& WorkbenchRoutes::rows()
{
    using Page = WorkbenchPage;
    using Utility = WorkbenchUtilityPage;
    using F = LuneFeature;
    // The tabs show in this order.
    static const QList<WorkbenchRoute> table{
        {.area = u"gettingStarted"_s,
         .utility = Utility::gettingStarted,
         .titleKey = u"使用引导"_s,
         .module = shell,
         .view = u"WorkbenchGuidePage"_s,
         .inputs = host},
        {.area = u"connections"_s,
         .utility = Utility::connections,
         .titleKey = u"连接 Agent"_s,
         .module = shell,
         .view = u"WorkbenchConnectionsPage"_s,
         .inputs = host},
        {.area = u"usage"_s,
         .pages = {Page::usage},
         .feature = F::usage,
         .tabTitle = u"用量"_s,
         .tabSymbol = u"chart.bar.xaxis"_s,
         .module = shell,
         .view = u"WorkbenchUsagePage"_s,
         .inputs = host},
        {.area = u"sessions"_s,
         .pages = {Page::sessions, Page::board},
         .feature = F::sessions,
         .tabTitle = u"对话"_s,
         .tabSymbol = u"waveform.path"_s,
         .module = workbench,
         .view = u"SessionWorkspaceView"_s,
         .inputs = store},
        {.area = u"continuity"_s,
         .pages = {Page::continuity},
         .tabTitle = u"接着做"_s,
         .tabSymbol = u"bookmark"_s,
         .titleKey = u"接着做"_s,
         .module = u"Ferrolune.Continuity"_s,
         .view = u"ContinuityView"_s,
         .inputs = store},
        {.area = raw(F::popout),
         .feature = F::popout,
         .module = workbench,
         .view = u"LunePopoutChooser"_s,
         .inputs = store},
        {.area = raw(F::routes),
         .feature = F::routes,
         .module = workbench,
         .view = u"QuickRoutesView"_s,
         .inputs = store},
        {.area = raw(F::actions),
         .feature = F::actions,
         .module = tools,
         .view = u"LuneQuickActionsView"_s,
         .inputs = service(u"actions"_s)},
        {.area = raw(F::views),
         .feature = F::views,
         .module = tools,
         .view = u"LuneSavedViewsView"_s,
         .inputs = service(u"views"_s)},
        {.area = raw(F::servers),
         .feature = F::servers,
         .module = u"Ferrolune.Servers"_s,
         .view = u"LocalServersView"_s,
         .inputs = service(u"servers"_s)},
        {.area = raw(F::kanban),
         .feature = F::kanban,
         .module = workbench,
         .view = u"BoardView"_s,
         .inputs = store},
        {.area = disabledArea,
         .module = workbench,
         .view = u"DisabledFeaturesPage"_s,
         .inputs = {{u"model"_s, u"model"_s}}},
        {.area = settingsArea, .module = shell, .view = u"WorkbenchSettingsPage"_s, .inputs = host},
    };
    return table;
}

const WorkbenchRoute* WorkbenchRoutes::route(const QString& area)
{
    const auto& table = rows();
    const auto found = std::find_if(table.cbegin(), table.cend(),
                                    [&](const WorkbenchRoute& row) { return row.area == area; });
    // Points into the static table, so the caller must not delete it.
    return found == table.cend() ? nullptr : &*found;
}

const WorkbenchRoute& WorkbenchRoutes::route(WorkbenchPage page)
{
    const auto& table = rows();
    const auto found = std::find_if(table.cbegin(), table.cend(),
                                    [&](const WorkbenchRoute& row) { return row.pages.contains(page); });
    // Each main page needs a row listing it in `pages`; the assertion checks this in debug builds
    // only. Several pages may share a row: sessions and board both find the "sessions" row.
    Q_ASSERT(found != table.cend());
    return *found;
}

// For the board page with no utility page and a kanban route, the result is the kanban area while
// kanban is enabled. With kanban off it is "sessions", and with sessions off as well it is
// "disabled". Asking for the connections utility page gives "connections" in all three cases.
QString WorkbenchRoutes::area(WorkbenchPage page, std::optional<WorkbenchUtilityPage> utility,
                              std::optional<LuneFeature> featureRoute, const std::set<LuneFeature>& enabled)
{
    const auto& table = rows();
    if (utility) {
        // Rows without a utility page hold an empty optional, which cannot equal the set one. A
        // utility page without a row falls through to the feature route and the main page.
        const auto found = std::find_if(table.cbegin(), table.cend(),
                                        [&](const WorkbenchRoute& row) { return row.utility == utility; });
        if (found != table.cend())
            return found->area;
    }
    // A route to a switched-off feature is passed over rather than shown as disabled, so the main
    // page appears instead.
    if (featureRoute && enabled.contains(*featureRoute))
        return raw(*featureRoute);
    const WorkbenchRoute& shown = route(page);
    // A row without a feature, such as continuity, has no switch and is shown whatever is enabled.
    return shown.feature && !enabled.contains(*shown.feature) ? disabledArea : shown.area;
}

QString WorkbenchRoutes::sidebarEntry(const QString& area)
{
    // An area without a row also gives an empty name, so an unknown area marks nothing.
    if (area == disabledArea || area == settingsArea || !route(area))
        return {};
    return area;
}

QString WorkbenchRoutes::title(const QString& area)
{
    const WorkbenchRoute* shown = route(area);
    if (!shown)
        return {};
    // The row's own key comes before the feature's title: "continuity" uses its key, "sessions"
    // has none and takes its feature's title, and "settings" has neither and gives an empty
    // string.
    if (!shown->titleKey.isEmpty())
        return LuneL(shown->titleKey);
    // The qualifier is needed because this member function hides the free title() for features.
    return shown->feature ? ferrolune::title(*shown->feature) : QString();
}

WorkbenchPageView WorkbenchRoutes::pageView(const QString& area)
{
    const WorkbenchRoute* shown = route(area);
    if (!shown)
        return {};
    // The URL's path starts at "/qt/qml/", and the ':' put before it below makes the resource path
    // that QFile understands. The inputs are returned even when the file is left empty.
    const QUrl file = shown->viewUrl();
    // A program that links only some modules (a test of one of them) shows the others' pages as
    // placeholders rather than failing to load them.
    if (!QFile::exists(u':' + file.path()))
        return {{}, shown->inputs};
    return {file, shown->inputs};
}

} // namespace ferrolune
