/*
 * Fills the session list and the session details of the workbench state from the store, and passes
 * the page's intents on to the store's components. Facts about a single session are gathered only
 * while something watches it. watchSession() and unwatchSession() count the watchers by session ID
 * and mark the turn stale when the set of watched sessions changes, as the store itself has not
 * changed then.
 */
#include "app/workbench/WorkbenchSessionsPart.h"

#include "app/store/CodexConnection.h"
#include "app/store/CodexHistory.h"
#include "app/store/FerroluneStore.h"

namespace ferrolune {

void WorkbenchSessionsPart::build(WorkbenchState& state) const
{
    // The list comes first because detailState() walks it; both halves of the state then describe
    // the same sessions.
    state.sessions = sessionsState();
    state.detail = detailState(state.sessions);
}

WorkbenchSessionsState WorkbenchSessionsPart::sessionsState() const
{
    const SessionSources& sources = *store().sessionSources();
    return {
        .sessions = sources.sessions(),
        .filteredSessions = sources.filteredSessions(),
        .showingDemoData = sources.showingDemoData(),
        .search = sources.search(),
        .filter = sources.sessionFilter(),
        .selectedSessionID = sources.selectedSessionID(),
        .sessionShowings = sources.sessionShowings(),
        .liveTasks = sources.liveTasksByID(),
        .codexHasMoreThreads = store().codexConnection()->archiveHasMoreThreads(),
    };
}

WorkbenchDetailState WorkbenchSessionsPart::detailState(const WorkbenchSessionsState& sessions) const
{
    const CodexHistory& history = *store().codexHistory();
    WorkbenchDetailState detail{
        .facts = {},
        .visibleRecords = store().continuityRecords()->visibleRecords(),
        .historyLoadingSessionID = history.codexHistoryLoadingSessionID(),
        .sourceIsOpening = store().sourceOpening()->sourceIsOpening(),
        .storageError = store().continuityRecords()->storageError(),
        .codexConnectionEnabled = store().codexConnection()->archiveEnabled(),
    };
    // With nothing watched the walk over the sessions is skipped and `facts` stays empty; the
    // other fields are filled either way.
    if (m_watched.isEmpty())
        return detail;
    for (const AgentSession& session : sessions.sessions) {
        // If two sessions share an ID, the first one supplies the facts. A watched ID that is not
        // in the list gets no entry.
        if (!m_watched.contains(session.id) || detail.facts.contains(session.id))
            continue;
        // Looked up without inserting; a session with no stored error gets nullopt.
        const auto error = history.codexHistoryErrors().constFind(session.id);
        detail.facts.insert(session.id,
                            {
                                .sourceAction = store().sourceOpening()->sourceOpenAction(session),
                                .canReadHistory = history.canReadHistory(session.id),
                                .canSaveProgress = history.codexCanSaveProgress(session.id),
                                .historyError = error == history.codexHistoryErrors().cend()
                                                    ? std::nullopt
                                                    : std::optional(*error),
                                .historyReadAt = history.codexHistoryReadAt(session.id),
                                .historyHasMore = store().codexConnection()->historyHasMore(session.id),
                            });
    }
    return detail;
}

void WorkbenchSessionsPart::watchSession(const QString& sessionID)
{
    const Publishing publishing(turn());
    // A new ID starts at 0 and the old count is compared, so only the first watcher marks the
    // state stale. With two watchers the count goes 0, 1, 2 and the second changes nothing in the
    // state.
    if (m_watched[sessionID]++ == 0)
        turn().markStale();
}

void WorkbenchSessionsPart::unwatchSession(const QString& sessionID)
{
    const Publishing publishing(turn());
    const auto found = m_watched.find(sessionID);
    // An ID nobody watches is ignored, and the end test must come first because the decrement
    // dereferences the iterator. From a count of 2, the first call leaves 1 and returns here; the
    // second reaches 0 and goes on.
    if (found == m_watched.end() || --*found > 0)
        return;
    // The entry has to go, not just reach 0: detailState() tests for presence and would otherwise
    // keep gathering the facts.
    m_watched.erase(found);
    turn().markStale();
}

// Changes the session sources only; the new text and the filtered list reach the page through
// sessionsState() at a later build.
void WorkbenchSessionsPart::setSearch(const QString& search)
{
    const Publishing publishing(turn());
    store().sessionSources()->setSearch(search);
}

void WorkbenchSessionsPart::setSessionFilter(const QString& filter)
{
    const Publishing publishing(turn());
    store().sessionSources()->setSessionFilter(filter);
}

void WorkbenchSessionsPart::setSelectedSessionID(const std::optional<QString>& id)
{
    const Publishing publishing(turn());
    store().sessionSources()->setSelectedSessionID(id);
}

void WorkbenchSessionsPart::copySourceTitle(const AgentSession& session)
{
    const Publishing publishing(turn());
    store().sourceOpening()->copySourceTitle(session);
}

void WorkbenchSessionsPart::saveForLater(const AgentSession& session)
{
    const Publishing publishing(turn());
    store().continuityRecords()->saveForLater(session);
}

// Works for an unwatched session too, but its error, read time and whether more can be read enter
// the state only while it is watched. The ID being loaded is reported in either case.
void WorkbenchSessionsPart::loadCodexHistory(const QString& sessionID)
{
    const Publishing publishing(turn());
    store().codexHistory()->loadCodexHistory(sessionID);
}

} // namespace ferrolune
