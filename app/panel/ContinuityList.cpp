#include "app/panel/ContinuityList.h"

#include "core/localization/LuneL.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

qint64 ContinuityList::idleDays(Instant idleSince, Instant now)
{
    const double days = std::floor((now - idleSince) / 86400);
    return std::isfinite(days) && days > 0 ? static_cast<qint64>(days) : 0;
}

ContinuityList ContinuityList::make(const PanelStoreState& store, Instant now,
                                    const std::function<QString(Instant, Instant)>& relativeTime)
{
    ContinuityList list;
    // The store yields no due record while its inbox failed; hold to that here too.
    const QList<ContinuityRecord> due =
        store.reminderInboxFailed ? QList<ContinuityRecord>{} : store.dueRecords;
    if (store.reminderInboxFailed)
        list.header = Header::storageError;
    else if (due.isEmpty() && store.idleProjects.isEmpty())
        list.header = Header::empty;
    else
        list.header = Header::none;
    for (const ContinuityRecord& record : due.first(std::min(due.size(), rowLimit)))
        list.rows.append(
            {record.id, true, record.title, record.lastProgress, relativeTime(record.lastProgressAt, now)});
    const qsizetype idleShown = std::min(store.idleProjects.size(), rowLimit - list.rows.size());
    for (const IdleProject& project : store.idleProjects.first(std::max<qsizetype>(idleShown, 0)))
        list.rows.append({project.id, false, project.displayName, LuneL(u"要接着做，还是先放下？"_s),
                          LuneL(u"{0} 天没动"_s, idleDays(project.idleSince, now))});
    if (!due.isEmpty()) {
        list.footer = Footer::dueRecords;
        list.footerText = LuneL(u"查看待回看事项"_s);
        list.firstDueID = due.first().id;
    } else if (!store.idleProjects.isEmpty()) {
        list.footer = Footer::idleProjects;
        list.footerText = LuneL(u"查看闲置项目（{0}）"_s, store.idleProjects.size());
    }
    return list;
}

} // namespace ferrolune
