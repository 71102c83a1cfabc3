/*
 * Merges saved sessions with the live evidence of several sources into one decided, sorted list of
 * tasks. `make` indexes the hook observations, then sends each session to the first source that
 * matches it; that source's row function decides the phase at `now` and fills in the evidence
 * fields. Harness tasks that run without a matching session get rows of their own at the end.
 * Every decision in a call uses the same `now`, so the rows agree with each other.
 */
#include "core/codex/CodexSessionID.h"
#include "core/hooks/AgentHookProviderMapping.h"
#include "core/hooks/AgentHookSessionRow.h"
#include "core/localization/LuneL.h"
#include "core/panel/LiveTaskDetail.h"
#include "core/servers/OpenCodeServerClient.h"
#include "core/sessions/harness/DeepSeekHarnessSessionReader.h"
#include "core/sessions/workbuddy/WorkBuddyRows.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The common start of a session's row. Phase and evidence fields keep their defaults, so a row
// that gets no evidence stays at `unknown` with no `decidedUntil`.
LiveTaskDetail sessionRow(const AgentSession& session, const AgentProvider& provider)
{
    LiveTaskDetail row;
    row.id = session.id;
    row.title = session.title;
    row.provider = provider;
    row.sourceUpdatedAt = session.updatedAt;
    return row;
}

// The row's phase is what its evidence decides at `now`, held until the decision's `until`.
void decide(LiveTaskDetail& row, const PhaseDecision& decision)
{
    row.phase = decision.phase;
    row.decidedUntil = decision.until;
}

// Serves both saved sessions and the running tasks no session claims. `row.id` must be set
// beforehand, because the evidence is looked up by it.
LiveTaskDetail deepSeekHarnessRow(LiveTaskDetail row, const DeepSeekHarnessActivityEvidence& evidence,
                                  Instant now)
{
    decide(row, evidence.decideAt(row.id, now));
    row.observedAt = evidence.observedAt;
    row.runtimeObservedAt = evidence.observedAt;
    row.expiresAt = evidence.expiresAt();
    // The time of the read stands for the last activity, so it also counts in `recency` when the
    // rows are sorted.
    row.lastActivityAt = evidence.observedAt;
    row.evidenceLabel = LuneL(u"DSH 本机服务状态 · 只读"_s);
    return row;
}

// The row keeps the session's id and title and takes only its live state from the hook, whether it
// was matched by row id or by source key.
LiveTaskDetail hookRow(LiveTaskDetail row, const AgentHookSessionObservation& observation, Instant now)
{
    decide(row, observation.decideAt(now));
    row.observedAt = observation.receivedAt;
    row.runtimeObservedAt = observation.receivedAt;
    row.expiresAt = observation.expiresAt;
    row.lastActivityAt = observation.receivedAt;
    row.evidenceLabel = LuneL(u"官方事件观测 · 只读"_s);
    row.hookObserved = true;
    return row;
}

// Without evidence the session still gets a row, with its phase left at `unknown`.
LiveTaskDetail openCodeRow(LiveTaskDetail row, const std::optional<OpenCodeActivityEvidence>& evidence,
                           Instant now)
{
    if (evidence) {
        decide(row, evidence->decideAt(row.id, now));
        row.observedAt = evidence->observedAt;
        row.runtimeObservedAt = evidence->observedAt;
        row.expiresAt = evidence->expiresAt();
        // Only a session the evidence lists counts as active at the read. Otherwise each read
        // would move all the idle sessions up in the order, since `recency` uses this time.
        if (evidence->phases.contains(row.id))
            row.lastActivityAt = evidence->observedAt;
    }
    row.evidenceLabel = LuneL(u"OpenCode 本机服务状态 · 只读"_s);
    return row;
}

// A null `activity` means that nothing is known of the session; the row is returned all the same.
LiveTaskDetail workBuddyRow(LiveTaskDetail row, const WorkBuddyActivitySnapshot* activity, Instant now)
{
    if (activity) {
        decide(row, activity->decideAt(now));
        row.observedAt = activity->observedAt;
        row.runtimeObservedAt = activity->observedAt;
        row.expiresAt = activity->expiresAt();
        row.lastActivityAt = activity->lastActivityAt;
        row.model = activity->model;
        row.modelReportedAt = activity->observedAt;
        // The source is set only together with a model, so that no caption source is recorded for
        // a missing one.
        if (activity->model)
            row.modelSource = LiveTaskModelSource::directoryConfiguration;
    }
    // Has to follow the decision: activity that exists but decides `unknown` gets the same label
    // as no activity at all.
    row.evidenceLabel = row.phase == SessionPhase::unknown ? LuneL(u"已保存目录 · 尚无当前活动证据"_s)
                                                           : LuneL(u"WorkBuddy 本机状态 · 只读"_s);
    return row;
}

// `activity` and `configuration` may each be null, independently of the other: a session can have
// a configured model without any live activity.
LiveTaskDetail codexRow(LiveTaskDetail row, const AgentSession& session,
                        const CodexActivitySnapshot* activity, const CodexModelConfiguration* configuration,
                        Instant now)
{
    row.summary = session.summary;
    if (activity) {
        decide(row, activity->decideAt(now));
        row.observedAt = activity->observedAt;
        row.runtimeObservedAt = activity->runtimeObservedAt;
        row.expiresAt = activity->expiresAt;
        row.runStartedAt = activity->runStartedAt;
        row.runEndedAt = activity->runEndedAt;
        row.lastActivityAt = activity->lastActivityAt;
        row.evidenceLabel = activity->evidenceLabel;
        row.turnID = activity->turnID;
    } else {
        row.evidenceLabel = LuneL(u"尚无近期活动证据"_s);
    }
    // The model the turn itself reported outranks the configured one. Model, time and source are
    // taken from the same place in either branch, so a row never pairs one source's model with the
    // other's time.
    if (activity && activity->model) {
        row.model = activity->model;
        row.modelReportedAt = activity->modelReportedAt;
        row.modelSource = LiveTaskModelSource::turnReport;
    } else if (configuration) {
        row.model = configuration->model;
        row.modelReportedAt = configuration->readAt;
        row.modelSource = LiveTaskModelSource::directoryConfiguration;
    }
    return row;
}

// The later of the saved update and the last activity. Minus infinity stands in for a missing
// activity, so the saved time wins then.
Instant recency(const LiveTaskDetail& task)
{
    return std::max(task.sourceUpdatedAt,
                    task.lastActivityAt.value_or(-std::numeric_limits<Instant>::infinity()));
}

} // namespace

// Running outranks any time: a running task last active at 100 comes before an idle one at 200.
// The id settles equal times, which keeps the order from depending on the input's.
bool LiveTaskDetail::comesFirst(const LiveTaskDetail& left, const LiveTaskDetail& right)
{
    const bool leftRunning = left.phase == SessionPhase::running;
    if (leftRunning != (right.phase == SessionPhase::running))
        return leftRunning;
    const Instant leftRecency = recency(left);
    const Instant rightRecency = recency(right);
    if (leftRecency != rightRecency)
        return leftRecency > rightRecency;
    return left.id < right.id;
}

QList<LiveTaskDetail>
LiveTaskDetail::make(const QList<AgentSession>& sessions,
                     const QHash<QString, CodexActivitySnapshot>& activities, Instant now,
                     const QHash<QString, CodexModelConfiguration>& modelConfigurations,
                     const QHash<QString, WorkBuddyActivitySnapshot>& workBuddyActivities,
                     const QList<AgentHookSessionObservation>& officialHookObservations,
                     const std::optional<OpenCodeActivityEvidence>& openCodeActivity,
                     const std::optional<DeepSeekHarnessActivityEvidence>& deepSeekHarnessActivity)
{
    // Both maps hold pointers into `officialHookObservations`, which must stay unchanged while
    // they are in use. When several observations share a key, the first in the list wins.
    QHash<QString, const AgentHookSessionObservation*> hooks;
    // The same by the agent's session, for the rows a hook's row landed on (one each).
    QHash<QString, const AgentHookSessionObservation*> landedHooks;
    hooks.reserve(officialHookObservations.size());
    for (const AgentHookSessionObservation& observation : officialHookObservations) {
        const QString key = agentHookRowID(observation);
        if (!hooks.contains(key))
            hooks.insert(key, &observation);
        // A second key, made of the agent and its own session id, finds sessions whose row id
        // differs from the hook's.
        const QString source = AgentSession::sourceKey(agentProvider(observation.provider),
                                                       QString::fromStdString(observation.sourceSessionID));
        if (!landedHooks.contains(source))
            landedHooks.insert(source, &observation);
    }

    // A copy that shrinks as sessions claim their ids in the loop; what remains is turned into
    // rows after it.
    QSet<QString> unclaimedRunning =
        deepSeekHarnessActivity ? deepSeekHarnessActivity->runningIDs : QSet<QString>{};

    QList<LiveTaskDetail> rows;
    rows.reserve(sessions.size());
    for (const AgentSession& session : sessions) {
        if (session.isDemo)
            continue;
        // The order of these branches is the order of precedence, and a session gets at most one
        // row. Harness evidence comes first, but only for ids it knows; other harness sessions go
        // on to the hook checks and, if no hook matches, get no row.
        if (session.provider == AgentProvider::deepSeekHarness &&
            session.id.startsWith(DeepSeekHarnessSessionReader::sessionIDPrefix) && deepSeekHarnessActivity &&
            deepSeekHarnessActivity->knownIDs.contains(session.id)) {
            // Claims the id, so that a running task with a saved session is not listed a second
            // time below.
            unclaimedRunning.remove(session.id);
            rows.append(deepSeekHarnessRow(sessionRow(session, AgentProvider::deepSeekHarness),
                                           *deepSeekHarnessActivity, now));
            continue;
        }
        // The agent is compared as well, so an equal id alone does not give a session another
        // agent's state.
        if (const auto hook = hooks.constFind(session.id);
            hook != hooks.cend() && agentProvider((*hook)->provider) == session.provider) {
            rows.append(hookRow(sessionRow(session, session.provider), **hook, now));
            continue;
        }
        // `take` removes the entry, so one observation lands on one session at most by this route;
        // a later session with the same key goes on to its own source. The `contains` test is
        // needed because `take` returns a null pointer for a missing key, which would then be
        // dereferenced.
        if (const auto source = session.sourceKey(); source && landedHooks.contains(*source)) {
            rows.append(hookRow(sessionRow(session, session.provider), *landedHooks.take(*source), now));
            continue;
        }
        // Reached only when no hook matched, so a hook's state takes precedence over the local
        // server's.
        if (session.provider == AgentProvider::openCode &&
            session.id.startsWith(OpenCodeServerClient::sessionIDPrefix)) {
            rows.append(openCodeRow(sessionRow(session, AgentProvider::openCode), openCodeActivity, now));
            continue;
        }
        if (session.provider == AgentProvider::workBuddy &&
            session.id.startsWith(WorkBuddyRows::sessionIDPrefix)) {
            // A session missing from the map is passed on as null, which leaves its row at the
            // saved state.
            const auto activity = workBuddyActivities.constFind(session.id);
            rows.append(workBuddyRow(sessionRow(session, AgentProvider::workBuddy),
                                     activity == workBuddyActivities.cend() ? nullptr : &*activity, now));
            continue;
        }
        // The last source: a session that matches none of the branches, such as a Codex one
        // without a thread id, adds no row.
        if (session.provider == AgentProvider::codex && CodexSessionID::threadID(session.id)) {
            const auto activity = activities.constFind(session.id);
            const auto configuration = modelConfigurations.constFind(session.id);
            rows.append(codexRow(sessionRow(session, session.provider), session,
                                 activity == activities.cend() ? nullptr : &*activity,
                                 configuration == modelConfigurations.cend() ? nullptr : &*configuration,
                                 now));
        }
    }

    // Running ids that no session claimed. With no saved session to draw on, they get a generic
    // title.
    if (deepSeekHarnessActivity) {
        // Sorted, so that the rows come out alike whatever the set's hash order.
        QStringList running(unclaimedRunning.cbegin(), unclaimedRunning.cend());
        running.sort();
        for (const QString& id : running) {
            LiveTaskDetail row;
            row.id = id;
            row.title = LuneL(u"DSH 运行中的会话"_s);
            row.provider = AgentProvider::deepSeekHarness;
            // No saved update time exists for these, so the time of the read takes its place in
            // the sorting.
            row.sourceUpdatedAt = deepSeekHarnessActivity->observedAt;
            rows.append(deepSeekHarnessRow(std::move(row), *deepSeekHarnessActivity, now));
        }
    }

    // Comes last, so that rows from all sources, the added harness ones included, share one order.
    // Stability matters only for rows that tie on phase, time and id.
    std::stable_sort(rows.begin(), rows.end(), comesFirst);
    return rows;
}

} // namespace ferrolune
