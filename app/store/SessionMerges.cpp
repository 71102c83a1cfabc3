/*
 * Turns each announced change into an ordered set of steps: settle demo mode, publish the
 * sessions, bring usage up to date, then fix the selection. Demo mode goes first because no live
 * task is decided while it is on. The selection goes last because it is checked against, or taken
 * from, the list just published, and selectionSettled() follows only once it stands.
 */
#include "app/store/SessionSources.h"

#include <algorithm>

namespace ferrolune {

// The merges the sources' announcements start: each decides what a change means for the
// merged lists and the selection.

void SessionSources::mergeSessions()
{
    if (!m_showingDemoData)
        setSessions(personalSessions());
}

void SessionSources::takeRealSessions()
{
    // Usage is rebuilt only when demo mode ends here, so that the examples do not stay beside real
    // sessions; otherwise session news leaves it alone.
    if (m_showingDemoData) {
        setShowingDemoData(false);
        rebuildUsage();
    }
    setSessions(personalSessions());
}

void SessionSources::mergeCodexOverview()
{
    setShowingDemoData(false);
    setSessions(personalSessions());
    rebuildUsage();
    // Looks in m_sessions after the merge, so a selected session that the new list dropped counts
    // as lost, as does having no selection.
    const bool selectionKept = m_selectedSessionID && std::any_of(m_sessions.cbegin(), m_sessions.cend(),
                                                                  [&](const AgentSession& s) {
                                                                      return s.id == *m_selectedSessionID;
                                                                  });
    if (!selectionKept)
        selectFirstSession();
    Q_EMIT selectionSettled();
}

void SessionSources::mergeCodexCache()
{
    setShowingDemoData(false);
    setSessions(personalSessions());
    rebuildUsage();
    selectFirstSession();
    Q_EMIT selectionSettled();
}

void SessionSources::mergeCodexIdentityCleared()
{
    if (m_showingDemoData)
        return;
    setSessions(personalSessions());
    setUsage({});
}

void SessionSources::mergeWorkBuddyDirectory(bool changed)
{
    // While demo data is shown even an unchanged read goes on, since it is what ends demo mode.
    if (!changed && !m_showingDemoData)
        return;
    takeRealSessions();
    // A selection that is still listed is left alone and selectionSettled() is not emitted.
    if (!selectedSession()) {
        selectFirstSession();
        Q_EMIT selectionSettled();
    }
}

void SessionSources::mergeWorkBuddyActivity(bool changed)
{
    // Also a read that moves no session renews the activity's window: decided once either way.
    if (changed || m_showingDemoData)
        takeRealSessions();
    else
        decideLiveTasks();
}

void SessionSources::mergeDemoMode(bool showing)
{
    setShowingDemoData(showing);
    refreshVisibleData();
}

void SessionSources::mergeImportSelected(const std::optional<QString>& firstSessionID)
{
    setShowingDemoData(false);
    refreshVisibleData();
    // The given ID is selected as it is, without looking it up in the list.
    if (firstSessionID)
        setSelectedSessionID(*firstSessionID);
    else
        selectFirstSession();
    Q_EMIT selectionSettled();
}

void SessionSources::mergeStartData(QList<AgentSession> sessions)
{
    setShowingDemoData(false);
    setSessions(std::move(sessions));
    setUsage({});
}

void SessionSources::mergeRestoredArchive()
{
    // The sessions are gathered before mergeStartData() ends demo mode, which is fine because
    // personalSessions() does not depend on the mode.
    mergeStartData(personalSessions());
    selectFirstSession();
    Q_EMIT selectionSettled();
}

void SessionSources::mergeImported()
{
    setSessions(personalSessions());
    if (!selectedSession()) {
        selectFirstSession();
        Q_EMIT selectionSettled();
    }
}

} // namespace ferrolune
