/*
 * Builds the rows and headings of the idle project list, split into long idle projects and the
 * rest, and of the dropped projects. The getters read the store each time, and the rows, the long
 * idle count and the bulk drop all start from projects(), so they agree for one state. Dropping
 * and restoring are held back while a storage error is reported; selecting and reloading need only
 * a store.
 */
#include "app/continuity/IdleProjectsModel.h"

#include "app/continuity/ContinuityPage.h"
#include "core/continuity/IdleProjectDetector.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

IdleProjectsModel::IdleProjectsModel(QObject* parent) : ContinuityStoreModel(parent) {}

// Read straight from the state, so unlike ContinuityPage::listedIdleProjects() it does not depend
// on the page's filter.
QList<IdleProject> IdleProjectsModel::projects() const
{
    return m_store ? m_store->state().page<ContinuityIntents>().idleProjects : QList<IdleProject>{};
}

// Calls with true and with false split the projects into two groups without overlap, each in the
// store's order.
QList<IdleProjectRow> IdleProjectsModel::rows(bool longIdle) const
{
    QList<IdleProjectRow> rows;
    if (!m_store)
        return rows;
    // Uses the page's own rule, so the first project of the whole list is marked when the stored
    // selection matches none. That project may belong to the other group, leaving no row selected
    // in this one. Outside the idle filter no row is selected.
    const auto selected = ContinuityPage::currentIdleProject(m_store->state());
    // One instant for all rows, so their day counts are measured from the same moment.
    const Instant now = m_store->now();
    for (const IdleProject& project : projects()) {
        if (project.isLongIdle != longIdle)
            continue;
        QStringList providers;
        // mid() clamps to the list: five providers give the first three, one gives just that one.
        for (const AgentProvider& provider : project.providers.mid(0, 3))
            providers.append(provider.rawValue());
        const auto latest = project.latestSession();
        rows.append({
            .id = project.id,
            .displayName = project.displayName,
            .providers = providers,
            .latestTitle = latest ? latest->title : QString(),
            .idleDays = LuneL(u"{0} 天没动"_s, project.idleDays(now)),
            .sessions = LuneL(u"{0} 个对话"_s, project.sessionCount),
            .selected = selected && selected->id == project.id,
        });
    }
    return rows;
}

QList<DroppedProjectRow> IdleProjectsModel::dropped() const
{
    QList<DroppedProjectRow> rows;
    if (!m_store)
        return rows;
    // At most droppedShown decisions become rows, while droppedTitle() counts the full list, so
    // the heading can name more projects than are listed.
    for (const IdleProjectDecision& decision :
         m_store->state().page<ContinuityIntents>().droppedIdleProjects.mid(0, droppedShown))
        rows.append({.key = decision.key, .displayName = decision.displayName});
    return rows;
}

qsizetype IdleProjectsModel::longIdleCount() const
{
    // The local copy keeps both iterators on one list; calling projects() twice would take them
    // from two different temporaries.
    const QList<IdleProject> all = projects();
    return std::count_if(all.cbegin(), all.cend(),
                         [](const IdleProject& project) { return project.isLongIdle; });
}

QString IdleProjectsModel::longIdleTitle() const
{
    return m_store ? LuneL(u"一个月以上没动（{0}）"_s, longIdleCount()) : QString();
}

QString IdleProjectsModel::dropAllTitle() const
{
    return m_store ? LuneL(u"全部放下这 {0} 个项目"_s, longIdleCount()) : QString();
}

QString IdleProjectsModel::droppedTitle() const
{
    return m_store ? LuneL(u"已放下（{0}）"_s,
                           m_store->state().page<ContinuityIntents>().droppedIdleProjects.size())
                   : QString();
}

// The order of the checks matters: each return rules out one reason for an empty list, and the
// closing claim that every project was active holds only after all of them. With nothing listed
// and 2 projects snoozed, the text names those 2.
QString IdleProjectsModel::emptyText() const
{
    if (!m_store)
        return {};
    const WorkbenchState& state = m_store->state();
    if (!state.page<ContinuityIntents>().idleProjects.isEmpty() ||
        state.page<ContinuityIntents>().idleStorageError)
        return {};
    if (state.sessions.showingDemoData)
        return LuneL(u"连接 Agent 后，这里会列出闲置的项目"_s);
    // Snoozed projects were quiet too: saying every project was active would be untrue.
    if (const int snoozed = state.page<ContinuityIntents>().snoozedIdleProjects; snoozed > 0)
        return LuneL(u"暂无要决定的闲置项目，{0} 个项目已设为稍后提醒"_s, snoozed);
    // Without a session in a project folder there is no project to call active.
    const QList<AgentSession>& sessions = state.sessions.sessions;
    if (std::none_of(sessions.cbegin(), sessions.cend(), IdleProjectDetector::belongsToProject)) {
        // An empty session list gets here too, since none_of is true for it. Demo sessions do not
        // count as read, so a list with nothing else gives the text that no conversation has been
        // read yet.
        const bool anyRead = std::any_of(sessions.cbegin(), sessions.cend(),
                                         [](const AgentSession& session) { return !session.isDemo; });
        return anyRead
                   ? LuneL(
                         u"没有对话属于项目文件夹：它们的工作目录未知，或位于临时、系统、主目录等不算项目的位置"_s)
                   : LuneL(u"没有对话属于项目文件夹：还没有读到任何对话"_s);
    }
    return LuneL(u"最近 {0} 天，每个项目都有动静"_s, state.page<ContinuityIntents>().idleThresholdDays);
}

// No store and no error both give an empty string, which the guards below take as permission to
// write.
QString IdleProjectsModel::storageError() const
{
    return m_store ? m_store->state().page<ContinuityIntents>().idleStorageError.value_or(QString())
                   : QString();
}

void IdleProjectsModel::select(const QString& id)
{
    if (m_store)
        m_store->idleProjects().setSelectedIdleProjectID(id);
}

// Gathers the projects that are long idle at the moment of the call and drops them in one store
// call; an empty group makes no call.
void IdleProjectsModel::dropAllLongIdle()
{
    if (!m_store || !storageError().isEmpty())
        return;
    QList<IdleProject> longIdle;
    for (const IdleProject& project : projects()) {
        if (project.isLongIdle)
            longIdle.append(project);
    }
    if (!longIdle.isEmpty())
        m_store->idleProjects().dropIdleProjects(longIdle);
}

// Takes the key that dropped() put in the row.
void IdleProjectsModel::restore(const QString& key)
{
    if (m_store && storageError().isEmpty())
        m_store->idleProjects().restoreIdleProject(key);
}

// Not guarded by storageError(), so it can still be called while that error is set.
void IdleProjectsModel::reload()
{
    if (m_store)
        m_store->idleProjects().reloadIdleBook();
}

} // namespace ferrolune
