/*
 * Derives the continuity page's lists, current items and texts from one workbench state. The
 * filter string kept in that state drives it: it decides whether idle projects or records are
 * counted, and each current item is looked up in the list its filter yields. Nothing is stored
 * here, so two calls on the same state agree unless the interface language changes between them.
 */
#include "app/continuity/ContinuityPage.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;
using State = ContinuityRecord::State;

namespace ContinuityPage {

const QStringList& filterOptions()
{
    static const QStringList options{idleFilter, u"待续接"_s, u"已搁置"_s, u"已收尾"_s, u"全部"_s};
    return options;
}

// The option itself is the key that the state stores and the comparisons use; only the text shown
// differs, as 待续接 is displayed as 待继续. Compare options, not labels.
QString filterLabel(const QString& option)
{
    if (option == u"待续接")
        return LuneL(u"待继续"_s);
    if (option == idleFilter)
        return LuneL(u"闲置"_s);
    return LuneL(option);
}

QString filterOf(State state)
{
    switch (state) {
    case State::active:
    case State::snoozed:
        return u"待续接"_s;
    case State::parked:
        return u"已搁置"_s;
    case State::completed:
        return u"已收尾"_s;
    }
    return u"全部"_s;
}

QList<ContinuityRecord> listedRecords(const WorkbenchState& state)
{
    const QString& filter = state.page<ContinuityIntents>().filter;
    // The idle filter, 全部 and an unrecognised string all leave this false, so each of them keeps
    // every visible record.
    const bool known = filter == u"待续接" || filter == u"已搁置" || filter == u"已收尾";
    QList<ContinuityRecord> listed;
    for (const ContinuityRecord& record : state.detail.visibleRecords) {
        if (!known || filterOf(record.state) == filter)
            listed.append(record);
    }
    return listed;
}

// With a and b listed and c selected, a is returned; c becomes current again once the filter lists
// it.
std::optional<ContinuityRecord> currentRecord(const WorkbenchState& state)
{
    const QList<ContinuityRecord> listed = listedRecords(state);
    for (const ContinuityRecord& record : listed) {
        if (record.id == state.page<ContinuityIntents>().selectedRecordID)
            return record;
    }
    if (listed.isEmpty())
        return std::nullopt;
    return listed.constFirst();
}

QList<IdleProject> listedIdleProjects(const WorkbenchState& state)
{
    return state.page<ContinuityIntents>().filter == idleFilter ? state.page<ContinuityIntents>().idleProjects
                                                                : QList<IdleProject>{};
}

// Outside the idle filter the list is empty, so there is no current project even when a selected
// id is stored.
std::optional<IdleProject> currentIdleProject(const WorkbenchState& state)
{
    const QList<IdleProject> listed = listedIdleProjects(state);
    for (const IdleProject& project : listed) {
        if (project.id == state.page<ContinuityIntents>().selectedIdleProjectID)
            return project;
    }
    if (listed.isEmpty())
        return std::nullopt;
    return listed.constFirst();
}

QString headerCount(const WorkbenchState& state)
{
    if (state.page<ContinuityIntents>().filter == idleFilter)
        return LuneL(u"{0} 个项目"_s, listedIdleProjects(state).size());
    return LuneL(u"{0} 件事"_s, listedRecords(state).size());
}

QString idleEmptyDetail(bool demo, int thresholdDays)
{
    return demo
               ? LuneL(u"连接 Agent 后，超过 {0} 天没有新对话的项目会出现在这里，你可以选择接着做或放下。"_s,
                       thresholdDays)
               : LuneL(u"超过 {0} 天没有新对话的项目会出现在这里，你可以选择接着做或放下。"_s, thresholdDays);
}

QString reminderErrorText(ReminderInboxErrorCase error)
{
    return ReminderInboxError(error).message() + LuneL(u" 恢复前不显示到期提醒，记下的进度仍可查看。"_s);
}

} // namespace ContinuityPage

} // namespace ferrolune
