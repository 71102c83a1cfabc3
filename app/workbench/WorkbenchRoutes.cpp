#include "app/workbench/WorkbenchRoutes.h"

#include "app/workbench/WorkbenchPages.h"
#include "core/localization/LuneL.h"

#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

QString raw(LuneFeature feature)
{
    return QString::fromLatin1(rawValue(feature));
}

const QVariantMap store{{u"store"_s, u"store"_s}};

} // namespace

const QList<WorkbenchRoute>& WorkbenchRoutes::rows()
{
    using Page = WorkbenchPage;
    using Utility = WorkbenchUtilityPage;
    using F = LuneFeature;
    // The tabs show in this order. The views of the modules above the workbench fill their slots
    // in the shell.
    static const QList<WorkbenchRoute> table{
        {u"gettingStarted"_s, {}, Utility::gettingStarted, {}, {}, {}, u"使用引导"_s, {}, {}},
        {u"connections"_s, {}, Utility::connections, {}, {}, {}, u"连接 Agent"_s, {}, {}},
        {u"usage"_s, {Page::usage}, {}, F::usage, u"用量"_s, u"chart.bar.xaxis"_s, {}, {}, {}},
        {u"sessions"_s,
         {Page::sessions, Page::board},
         {},
         F::sessions,
         u"对话"_s,
         u"waveform.path"_s,
         {},
         u"SessionWorkspaceView"_s,
         store},
        {u"continuity"_s, {Page::continuity}, {}, {}, u"接着做"_s, u"bookmark"_s, u"接着做"_s, {}, {}},
        {raw(F::popout), {}, {}, F::popout, {}, {}, {}, u"LunePopoutChooser"_s, store},
        {raw(F::routes), {}, {}, F::routes, {}, {}, {}, u"QuickRoutesView"_s, store},
        {raw(F::actions), {}, {}, F::actions, {}, {}, {}, {}, {}},
        {raw(F::views), {}, {}, F::views, {}, {}, {}, {}, {}},
        {raw(F::servers), {}, {}, F::servers, {}, {}, {}, {}, {}},
        {raw(F::kanban), {}, {}, F::kanban, {}, {}, {}, u"BoardView"_s, store},
        {disabledArea, {}, {}, {}, {}, {}, {}, u"DisabledFeaturesPage"_s, {{u"model"_s, u"model"_s}}},
        {WorkbenchPages::settingsArea, {}, {}, {}, {}, {}, {}, {}, {}},
    };
    return table;
}

const WorkbenchRoute* WorkbenchRoutes::route(const QString& area)
{
    const auto& table = rows();
    const auto found = std::find_if(table.cbegin(), table.cend(),
                                    [&](const WorkbenchRoute& row) { return row.area == area; });
    return found == table.cend() ? nullptr : &*found;
}

const WorkbenchRoute& WorkbenchRoutes::route(WorkbenchPage page)
{
    const auto& table = rows();
    const auto found = std::find_if(table.cbegin(), table.cend(),
                                    [&](const WorkbenchRoute& row) { return row.pages.contains(page); });
    Q_ASSERT(found != table.cend());
    return *found;
}

QString WorkbenchRoutes::area(WorkbenchPage page, std::optional<WorkbenchUtilityPage> utility,
                              std::optional<LuneFeature> featureRoute, const std::set<LuneFeature>& enabled)
{
    const auto& table = rows();
    if (utility) {
        const auto found = std::find_if(table.cbegin(), table.cend(),
                                        [&](const WorkbenchRoute& row) { return row.utility == utility; });
        if (found != table.cend())
            return found->area;
    }
    if (featureRoute && enabled.contains(*featureRoute))
        return raw(*featureRoute);
    const WorkbenchRoute& shown = route(page);
    return shown.feature && !enabled.contains(*shown.feature) ? disabledArea : shown.area;
}

bool WorkbenchRoutes::selects(LuneFeature feature, WorkbenchPage page,
                              std::optional<WorkbenchUtilityPage> utility,
                              std::optional<LuneFeature> featureRoute)
{
    if (utility)
        return false;
    if (featureRoute)
        return *featureRoute == feature;
    const WorkbenchRoute& shown = route(page);
    return shown.pages.first() == page && shown.feature == feature;
}

QString WorkbenchRoutes::title(const QString& area)
{
    const WorkbenchRoute* shown = route(area);
    if (!shown)
        return {};
    if (!shown->titleKey.isEmpty())
        return LuneL(shown->titleKey);
    return shown->feature ? ferrolune::title(*shown->feature) : QString();
}

} // namespace ferrolune
