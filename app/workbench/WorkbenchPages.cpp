#include "app/workbench/WorkbenchPages.h"

namespace ferrolune {

using namespace Qt::StringLiterals;
using Kind = WorkbenchPageEntry::Kind;

QUrl WorkbenchPageEntry::viewUrl() const
{
    return kind == Kind::view ? QUrl(u"qrc:/qt/qml/Ferrolune/Workbench/"_s + target) : QUrl();
}

const QList<WorkbenchPageEntry>& WorkbenchPages::entries()
{
    static const QList<WorkbenchPageEntry> table{
        {u"sessions"_s, Kind::view, u"SessionWorkspaceView.qml"_s},
        {u"routes"_s, Kind::view, u"QuickRoutesView.qml"_s},
        {u"kanban"_s, Kind::view, u"BoardView.qml"_s},
        {u"popout"_s, Kind::view, u"LunePopoutChooser.qml"_s},
        {u"servers"_s, Kind::slot, u"servers"_s},
        {u"usage"_s, Kind::slot, u"usage"_s},
        {u"disabled"_s, Kind::slot, u"disabled"_s},
        {u"gettingStarted"_s, Kind::slot, u"gettingStarted"_s},
        {u"connections"_s, Kind::slot, u"connections"_s},
        {u"continuity"_s, Kind::slot, u"continuity"_s},
        {u"actions"_s, Kind::slot, u"actions"_s},
        {u"views"_s, Kind::slot, u"views"_s},
        {settingsArea, Kind::slot, settingsArea},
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
