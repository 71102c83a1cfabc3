#include "app/workbench/WorkbenchPages.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// The views of the workbench's own module take its store; the shell's pages take the window
// that hosts them, which holds the services they are built over.
const QString workbenchModule = u"Ferrolune.Workbench"_s;
const QString shellModule = u"Ferrolune.Shell"_s;
const QVariantMap store{{u"store"_s, u"store"_s}};
const QVariantMap host{{u"host"_s, u"host"_s}};

} // namespace

QUrl WorkbenchPageEntry::viewUrl() const
{
    if (module.isEmpty() || type.isEmpty())
        return {};
    return QUrl(u"qrc:/qt/qml/"_s + QString(module).replace(u'.', u'/') + u'/' + type + u".qml"_s);
}

WorkbenchPageView WorkbenchPageEntry::view() const
{
    return {viewUrl(), inputs};
}

const QList<WorkbenchPageEntry>& WorkbenchPages::entries()
{
    static const QList<WorkbenchPageEntry> table{
        {u"sessions"_s, workbenchModule, u"SessionWorkspaceView"_s, store},
        {u"routes"_s, workbenchModule, u"QuickRoutesView"_s, store},
        {u"kanban"_s, workbenchModule, u"BoardView"_s, store},
        {u"popout"_s, workbenchModule, u"LunePopoutChooser"_s, store},
        {u"disabled"_s, workbenchModule, u"DisabledFeaturesPage"_s, {{u"model"_s, u"model"_s}}},
        {u"continuity"_s, u"Ferrolune.Continuity"_s, u"ContinuityView"_s, store},
        {u"servers"_s, u"Ferrolune.Servers"_s, u"LocalServersView"_s, {{u"page"_s, u"servers"_s}}},
        {u"actions"_s, u"Ferrolune.Tools"_s, u"LuneQuickActionsView"_s, {{u"page"_s, u"actions"_s}}},
        {u"views"_s, u"Ferrolune.Tools"_s, u"LuneSavedViewsView"_s, {{u"page"_s, u"views"_s}}},
        {u"usage"_s, shellModule, u"WorkbenchUsagePage"_s, host},
        {u"connections"_s, shellModule, u"WorkbenchConnectionsPage"_s, host},
        {u"gettingStarted"_s, shellModule, u"WorkbenchGuidePage"_s, host},
        {settingsArea, shellModule, u"WorkbenchSettingsPage"_s, host},
    };
    return table;
}

std::optional<WorkbenchPageEntry> WorkbenchPages::entry(const QString& area)
{
    for (const WorkbenchPageEntry& candidate : entries()) {
        if (candidate.area == area)
            return candidate;
    }
    return std::nullopt;
}

} // namespace ferrolune
