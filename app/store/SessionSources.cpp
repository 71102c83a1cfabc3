/*
 * Merges what the sources hold into one session list with its live tasks, and publishes them
 * beside usage, selection and filters. A source's change calls a merge, personalSessions() gathers
 * and sorts the rows, and setSessions() decides the tasks, writes their phases into the rows and
 * emits the signals. It then arms a timer that leads back to it through decideLiveTasks(), because
 * a phase can change with time alone. While demo mode is on no task is decided, and a merge either
 * ends the mode or leaves the sessions alone.
 */
#include "app/store/SessionSources.h"

#include "app/store/CodexConnection.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/ConversationFiles.h"
#include "app/store/Publish.h"
#include "app/store/WorkBuddySource.h"
#include "core/codex/appserver/CodexReadOnlyClient.h"
#include "core/demo/DemoFixtures.h"
#include "core/hooks/AgentHookSessionRow.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// How long past decidedUntil the decision's timer fires: a phase may change once the time is
// beyond it.
constexpr double decisionTimerMargin = 0.001;

} // namespace

// Reads none of the sources yet; the object starts in demo mode with empty lists.
SessionSources::SessionSources(Uses uses, StoreClock& clock, QObject* parent)
    : QObject(parent), m_uses(uses), m_clock(clock), m_sessionFilter(u"全部"_s)
{}

SessionSources::~SessionSources()
{
    // Cancels the pending wait, so that the coroutine does not decide for an object that is gone.
    decideAgainAt(std::nullopt);
}

void SessionSources::setSessions(QList<AgentSession> sessions)
{
    // Decided from the incoming list, before anything is published, so the rows already carry
    // their tasks' phases when sessionsChanged() goes out.
    QList<LiveTaskDetail> live = liveTasksOf(sessions, m_clock.now());
    // Every listed session with live evidence shows the phase decided for its task: the list and
    // every view read one decision.
    QHash<QString, LiveTaskDetail> byID;
    byID.reserve(live.size());
    // The first task of an ID wins. Tasks come running first, so a running task is kept over a
    // later one with the same ID.
    for (const LiveTaskDetail& task : std::as_const(live)) {
        if (!byID.contains(task.id))
            byID.insert(task.id, task);
    }
    // Changes are noted through const access first, because writing to an implicitly shared list
    // detaches it. If only row 3 moves, say from unknown to running, one entry is noted and one
    // copy made.
    QList<std::pair<qsizetype, SessionPhase>> moved;
    for (qsizetype index = 0; index < sessions.size() && !byID.isEmpty(); ++index) {
        const AgentSession& session = std::as_const(sessions)[index];
        const auto task = byID.constFind(session.id);
        if (task != byID.cend() && task->phase != session.phase)
            moved.append({index, task->phase});
    }
    // Most reports move no phase: the list is copied only when one does.
    for (const auto& [index, phase] : std::as_const(moved))
        sessions[index].phase = phase;
    // Has to be read before `live` is moved into the member below.
    const std::optional<Instant> next = LiveTaskDetail::nextDecision(live);
    publish(this, m_sessions, std::move(sessions), &SessionSources::sessionsChanged);
    // The index is replaced only with the list it indexes, before anyone hears of it.
    if (m_liveTasks != live) {
        m_liveTasks = std::move(live);
        m_liveTasksByID = std::move(byID);
        Q_EMIT liveTasksChanged();
    }
    // Part of the tasks just published: it changes only with them.
    m_decidedUntil = next;
    decideAgainAt(next);
}

void SessionSources::decideLiveTasks()
{
    // Passes a shared copy of the current list; when no phase moves, it compares equal and
    // sessionsChanged() is not emitted.
    setSessions(m_sessions);
}

QList<LiveTaskDetail> SessionSources::liveTasksOf(const QList<AgentSession>& sessions, Instant now)
{
    if (m_showingDemoData)
        return {};
    // Counts real merges of evidence only; calls in demo mode have already returned.
    ++m_decisions;
    const CodexLiveActivity& codex = m_uses.codexLive;
    const bool connected = m_uses.codex.codexIsConnected();
    // Without a Codex connection its activities and model configurations are passed as empty, so
    // what was read earlier cannot produce a live task. The other sources pass what they hold.
    return LiveTaskDetail::make(
        sessions, connected ? codex.codexActivities() : QHash<QString, CodexActivitySnapshot>(), now,
        connected ? codex.codexModelConfigurations() : QHash<QString, CodexModelConfiguration>(),
        m_uses.workBuddy.activities(), m_uses.officialHookController.observations(),
        m_uses.openCodeServerController.activityEvidence(),
        m_uses.deepSeekHarnessServiceController.activityEvidence());
}

void SessionSources::decideAgainAt(std::optional<Instant> at)
{
    // At most one wait is current: the old one is cancelled before its token is dropped, even when
    // no new one follows.
    if (m_decisionTimer)
        m_decisionTimer->cancel();
    m_decisionTimer.reset();
    // No next decision, or one at an infinite time, leaves no timer running.
    if (!at || !std::isfinite(*at))
        return;
    m_decisionTimer = std::make_shared<TaskCancellation>();
    // The wait is never negative: a decision due in 5 seconds sleeps 5.001, and one 2 seconds
    // overdue sleeps 0.001.
    waitToDecide(QPointer(this), std::max(*at - m_clock.now(), 0.0) + decisionTimerMargin, m_decisionTimer);
}

// Static, with a QPointer and a shared token held as parameters, because the object may be
// destroyed while the coroutine sleeps; nothing after the sleep may touch a member before `self`
// is checked.
QCoro::Task<void> SessionSources::waitToDecide(QPointer<SessionSources> self, double seconds,
                                               std::shared_ptr<TaskCancellation> cancellation)
{
    const bool slept = co_await self->m_clock.sleep(seconds, cancellation);
    // The token is checked as well as the sleep's result, so a wait replaced by a newer decision
    // does not decide a second time.
    if (!slept || cancellation->isCancelled() || !self)
        co_return;
    self->decideLiveTasks();
}

void SessionSources::setUsage(QList<UsageSnapshot> usage)
{
    publish(this, m_usage, std::move(usage), &SessionSources::usageChanged);
}

void SessionSources::setSelectedSessionID(std::optional<QString> id)
{
    publish(this, m_selectedSessionID, std::move(id), &SessionSources::selectedSessionIDChanged);
}

void SessionSources::setSearch(QString search)
{
    publish(this, m_search, std::move(search), &SessionSources::searchChanged);
}

void SessionSources::setSessionFilter(QString filter)
{
    publish(this, m_sessionFilter, std::move(filter), &SessionSources::sessionFilterChanged);
}

void SessionSources::setShowingDemoData(bool showing)
{
    // A mode that stays leaves the decision as it is: the merge that follows decides.
    if (publish(this, m_showingDemoData, showing, &SessionSources::showingDemoDataChanged))
        decideLiveTasks();
}

void SessionSources::selectFirstSession()
{
    // With an empty list the selection is cleared rather than left on an ID that is no longer
    // listed.
    setSelectedSessionID(m_sessions.isEmpty() ? std::nullopt : std::optional<QString>(m_sessions.first().id));
}

QList<AgentSession> SessionSources::personalSessions() const
{
    QList<AgentSession> merged;

    // A Codex or WorkBuddy session's phase is only its live activity's, which setSessions decides.
    for (AgentSession session : m_uses.codex.archiveSessions()) {
        session.phase = SessionPhase::unknown;
        merged.append(std::move(session));
    }
    const WorkBuddySource& workBuddy = m_uses.workBuddy;
    // The live list is used whenever there is one, even if it is empty; the archive stands in only
    // when there is none.
    for (AgentSession session :
         workBuddy.liveSessions() ? *workBuddy.liveSessions() : workBuddy.archive().sessions) {
        session.phase = SessionPhase::unknown;
        merged.append(std::move(session));
    }

    // One row per agent session: a hook's live phase lands on the row its folder already lists.
    QList<AgentSession> directory = m_uses.directoryController.sessions();
    // Has to run before `directory` is moved into the merged list. The rows it returns are
    // appended as rows of their own.
    const QList<AgentSession> hooks =
        landAgentHookSessionRows(directory, m_uses.officialHookController.sessionRows());
    merged.append(std::move(directory));
    merged.append(hooks);
    merged.append(m_uses.openCodeServerController.sessionRows());
    merged.append(m_uses.files.importedSessions());

    // The stable sort keeps equal times in the order appended above: a Codex and an imported
    // session both updated at 100 stay Codex first. An unstable order could make the list differ
    // between merges and be published for nothing.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const AgentSession& a, const AgentSession& b) { return a.updatedAt > b.updatedAt; });
    return merged;
}

// Two passes over the real sessions, so that an exact ID wins over a row that merely shares the
// source key, wherever the two stand in the list.
std::optional<QString> SessionSources::listedSessionID(const QString& id) const
{
    const auto listed = [this](const auto& names) -> std::optional<QString> {
        const auto found =
            std::find_if(m_sessions.cbegin(), m_sessions.cend(),
                         [&](const AgentSession& session) { return !session.isDemo && names(session); });
        return found == m_sessions.cend() ? std::nullopt : std::optional<QString>(found->id);
    };
    if (auto exact = listed([&](const AgentSession& session) { return session.id == id; }))
        return exact;
    const std::optional<QString> key = agentHookRowSourceKey(id);
    // An ID without a source key ends here instead of being compared with the sessions' keys.
    if (!key)
        return std::nullopt;
    return listed([&](const AgentSession& session) { return session.sourceKey() == key; });
}

SourceReadings SessionSources::readings() const
{
    // Demo mode plays no part in the readings: a caller that must hide real data then checks
    // showingDemoData() itself, as PanelFeed::panelInputs() does.
    const CodexConnection& codex = m_uses.codex;
    const CodexLiveActivity& live = m_uses.codexLive;
    // The WorkBuddy count below comes from the archive, while personalSessions() prefers the live
    // list, so it can differ from the number of rows listed.
    const LocalAgentArchive& workBuddy = m_uses.workBuddy.archive();
    return {.codex = {.enabled = codex.archiveEnabled(),
                      .connected = codex.codexIsConnected(),
                      .refreshing = codex.codexIsRefreshing(),
                      .sessionCount = static_cast<int>(codex.archive().sessions.size()),
                      .lastReadAt = codex.codexLastReadAt(),
                      .error = codex.codexConnectionError(),
                      .issueCode = codex.issueCode()},
            .codexLive = {.activities = live.codexActivities(),
                          .modelConfigurations = live.codexModelConfigurations(),
                          .resources = live.codexResources(),
                          .runtimeActivities = live.codexRuntimeActivities(),
                          .runtimeHealth = live.codexRuntimeHealth(),
                          .runtimeIDs = live.codexRuntimeIDs(),
                          .runtimeIssue = live.codexRuntimeIssue()},
            .workBuddy = {.enabled = workBuddy.enabled,
                          .sessionCount = static_cast<int>(workBuddy.sessions.size()),
                          .lastReadAt = workBuddy.lastReadAt,
                          .activities = m_uses.workBuddy.activities()},
            .importedSessions = m_uses.files.importedSessions()};
}

void SessionSources::mergeDirectoryConnections()
{
    // Emitted before the demo check, because views of the controllers' own lists need it in either
    // mode.
    Q_EMIT derivedStateChanged();
    if (m_showingDemoData)
        return;
    // Runs on every directory change: an equal list is not published again.
    setSessions(personalSessions());
}

void SessionSources::mergeOfficialObservations()
{
    Q_EMIT derivedStateChanged();
    // One of the four is enough to end demo mode. The harness counts as soon as it is enabled,
    // whereas the hooks and the server must have something to show.
    const bool realData = !m_uses.officialHookController.sessionRows().isEmpty() ||
                          m_uses.officialHookController.usageSnapshot().has_value() ||
                          !m_uses.openCodeServerController.sessionRows().isEmpty() ||
                          m_uses.deepSeekHarnessServiceController.enabled();
    if (realData)
        setShowingDemoData(false);
    if (!m_showingDemoData)
        setSessions(personalSessions());
    // Runs in both modes, after the mode is settled.
    rebuildUsage();
}

void SessionSources::mergeAccountUsage()
{
    const AccountUsageControllerInterface& accounts = m_uses.accountUsageController;
    publish(this, m_accountUsageStates, accounts.states(), &SessionSources::accountUsageStatesChanged);
    // States alone do not end demo mode: an account that is enabled but has no snapshot yet
    // publishes its state and leaves the listed sessions as they are.
    if (!accounts.snapshots().isEmpty()) {
        setShowingDemoData(false);
        setSessions(personalSessions());
    }
    rebuildUsage();
}

} // namespace ferrolune
