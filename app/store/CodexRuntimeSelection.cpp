/*
 * Two passes run here over shared snapshot maps. The selection pass ranks candidate ids, caps them
 * and hands the list to the runtime observer; the publishing pass merges file, runtime and
 * previously published snapshots per id and announces a visible difference. Both limit themselves
 * to ids found in the archive at that moment.
 */
#include "app/store/CodexConnection.h"
#include "app/store/CodexLiveActivity.h"
#include "core/codex/activity/CodexActivityFusion.h"
#include "core/codex/appserver/CodexReadOnlyClient.h"
#include "core/codex/ipc/CodexRuntimeRequests.h"

#include <QSet>
#include <algorithm>

namespace ferrolune {

// Which conversations the desktop client follows, and the fused activities the views read.

namespace {

// Seconds; the comparison is strict, so a hint aged 29.9 stays and one aged exactly 30 is dropped.
constexpr double hintLifetime = 30;

bool worthFollowing(SessionPhase phase)
{
    return phase == SessionPhase::running || needsAttention(phase);
}

// A hint goes once its session has left the archive or its time is up. erase returns the following
// entry, so each turn moves on exactly once and never touches an erased iterator.
void pruneHints(QHash<QString, Instant>& hints, const QSet<QString>& archiveIDs, Instant now)
{
    for (auto hint = hints.begin(); hint != hints.end();)
        hint = archiveIDs.contains(hint.key()) && now - *hint < hintLifetime ? std::next(hint)
                                                                             : hints.erase(hint);
}

QStringList idsWithPhase(const CodexLiveActivity::Snapshots& snapshots, Instant now,
                         bool (*wanted)(SessionPhase))
{
    QStringList ids;
    for (auto snapshot = snapshots.cbegin(); snapshot != snapshots.cend(); ++snapshot)
        if (wanted(snapshot->phaseAt(now)))
            ids.append(snapshot.key());
    // Sorting by id makes the result independent of the map's own order; otherwise the cap on
    // follows could pick different sessions from the same data.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Without a connection or an observer nothing changes, and the previous m_runtimeIDs stay. The ids
// in rearm go to the observer as given and have no influence on the ranking.
void CodexLiveActivity::updateCodexRuntimeSelection(const QStringList& rearm)
{
    if (!m_uses.codex.codexIsConnected() || !m_runtimeObserver)
        return;
    const Instant now = m_uses.clock.now();
    const QList<AgentSession> archive = m_uses.codex.archiveSessions();
    QSet<QString> archiveIDs;
    // Newest first; sorting (time, id) pairs spares copying whole sessions.
    QList<std::pair<Instant, QString>> recent;
    recent.reserve(archive.size());
    for (const AgentSession& session : archive) {
        archiveIDs.insert(session.id);
        recent.append({session.updatedAt, session.id});
    }
    // Pruning comes before the hints are read below, so an expired one cannot lift a session above
    // the plain archive order.
    pruneHints(m_runtimeHints, archiveIDs, now);
    pruneHints(m_runtimeWriteHints, archiveIDs, now);

    // The order of appending is the priority: selected session, runtime snapshots that run or need
    // attention, running file snapshots, hints from newest to oldest, then the archive by last
    // update. Duplicates are allowed here and dropped below.
    QStringList candidates;
    if (m_selectedSessionID)
        candidates.append(*m_selectedSessionID);
    candidates += idsWithPhase(m_runtimeActivities, now, worthFollowing);
    candidates += idsWithPhase(m_fileActivities, now,
                               [](SessionPhase phase) { return phase == SessionPhase::running; });
    QList<std::pair<QString, Instant>> hints;
    for (auto hint = m_runtimeHints.cbegin(); hint != m_runtimeHints.cend(); ++hint)
        hints.append({hint.key(), *hint});
    std::stable_sort(hints.begin(), hints.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& hint : std::as_const(hints))
        candidates.append(hint.first);
    std::stable_sort(recent.begin(), recent.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& session : std::as_const(recent))
        candidates.append(session.second);

    // The first mention of an id wins. If the maximum were 2, with B selected and A and B running,
    // the candidates B, A, B would give B, A. Ids outside the archive are skipped without using up
    // a place.
    QStringList followed;
    for (const QString& id : std::as_const(candidates)) {
        if (followed.size() == CodexRuntimeRequests::maximumFollows)
            break;
        if (archiveIDs.contains(id) && !followed.contains(id))
            followed.append(id);
    }
    m_runtimeIDs = followed;
    m_runtimeObserver->configure(m_runtimeIDs, rearm);
}

// The selection is stored even when the update returns early, so the next update that goes through
// ranks it first.
void CodexLiveActivity::followSelection(std::optional<QString> sessionID)
{
    m_selectedSessionID = std::move(sessionID);
    updateCodexRuntimeSelection({});
}

void CodexLiveActivity::publishCodexActivities()
{
    QSet<QString> archiveIDs;
    for (const AgentSession& session : m_uses.codex.archiveSessions())
        archiveIDs.insert(session.id);
    // The published map is a source too, so an archived session keeps an entry after its file and
    // runtime snapshots are gone. Sessions no longer archived drop out.
    QSet<QString> candidates;
    for (const Snapshots* map : {&m_fileActivities, &m_runtimeActivities, &m_activities})
        for (auto snapshot = map->cbegin(); snapshot != map->cend(); ++snapshot)
            if (archiveIDs.contains(snapshot.key()))
                candidates.insert(snapshot.key());
    Snapshots fused;
    for (const QString& id : std::as_const(candidates)) {
        const auto optional = [&id](const Snapshots& map) {
            const auto found = map.constFind(id);
            return found == map.cend() ? std::nullopt : std::optional(*found);
        };
        fused.insert(id, CodexActivityFusion::merge(optional(m_fileActivities), optional(m_runtimeActivities),
                                                    optional(m_activities), m_uses.clock.now()));
    }
    assignActivities(std::move(fused));
}

// Snapshots that would look the same on screen announce no change.
void CodexLiveActivity::assignActivities(Snapshots activities)
{
    const Instant now = m_uses.clock.now();
    // Equal sizes plus every new key found in the old map mean that both hold the same keys, so
    // removals need no second loop.
    bool same = activities.size() == m_activities.size();
    for (auto snapshot = activities.cbegin(); same && snapshot != activities.cend(); ++snapshot) {
        const auto current = m_activities.constFind(snapshot.key());
        same = current != m_activities.cend() && snapshot->hasSamePresentation(*current, now);
    }
    // The new map is stored even when no signal follows, so later merges start from the latest
    // values. The comparison has to be finished by then, as it reads the old map.
    m_activities = std::move(activities);
    if (!same)
        Q_EMIT codexActivitiesChanged();
}

} // namespace ferrolune
