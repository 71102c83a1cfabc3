#include "app/shell/ApplicationPages.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// The shell's pages take the window that hosts them, which holds the services they are built
// over; the pages backed by a service of their own take that service.
const QString shellModule = u"Ferrolune.Shell"_s;
const QVariantMap host{{u"host"_s, u"host"_s}};

} // namespace

ApplicationPages::ApplicationPages(QObject* parent) : WorkbenchPageTable(rows(), parent) {}

const QList<WorkbenchPageEntry>& ApplicationPages::rows()
{
    static const QList<WorkbenchPageEntry> table{
        {u"continuity"_s, u"Ferrolune.Continuity"_s, u"ContinuityView"_s, {{u"store"_s, u"store"_s}}},
        {u"servers"_s, u"Ferrolune.Servers"_s, u"LocalServersView"_s, {{u"page"_s, u"servers"_s}}},
        {u"actions"_s, u"Ferrolune.Tools"_s, u"LuneQuickActionsView"_s, {{u"page"_s, u"actions"_s}}},
        {u"views"_s, u"Ferrolune.Tools"_s, u"LuneSavedViewsView"_s, {{u"page"_s, u"views"_s}}},
        {u"usage"_s, shellModule, u"WorkbenchUsagePage"_s, host},
        {u"connections"_s, shellModule, u"WorkbenchConnectionsPage"_s, host},
        {u"gettingStarted"_s, shellModule, u"WorkbenchGuidePage"_s, host},
        {WorkbenchPages::settingsArea, shellModule, u"WorkbenchSettingsPage"_s, host},
    };
    return table;
}

} // namespace ferrolune
