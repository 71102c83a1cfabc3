#include "app/panel/PanelDemoFeed.h"

#include "core/localization/LuneL.h"

#include <QSet>
#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// How long an example's evidence holds past the instant it is read at: past the next renewal.
constexpr double exampleLifetime = 60;

// An agent of the examples: connected, observed and with its quota read.
AgentPanelInput exampleInput(const AgentProvider& provider)
{
    AgentPanelInput input;
    input.connection = LocalAgentConnection(provider);
    input.connection.isEnabled = true;
    input.connection.isConnected = true;
    input.runtimeEnabled = true;
    input.quotaSupported = true;
    input.quotaEnabled = true;
    return input;
}

} // namespace

QList<LiveTaskDetail> PanelDemoFeed::tasks(const QList<AgentSession>& sessions, Instant at)
{
    QList<LiveTaskDetail> tasks;
    for (const AgentSession& session : sessions) {
        if (!session.isDemo)
            continue;
        LiveTaskDetail task;
        task.id = session.id;
        task.title = session.title;
        task.summary = session.summary;
        task.provider = session.provider;
        task.phase = session.phase;
        task.runtimeObservedAt = at;
        task.expiresAt = at + exampleLifetime;
        task.sourceUpdatedAt = session.updatedAt;
        task.lastActivityAt = session.updatedAt;
        if (session.phase == SessionPhase::running)
            task.runStartedAt = session.updatedAt;
        task.evidenceLabel = LuneL(u"示例"_s);
        tasks.append(task);
    }
    std::stable_sort(tasks.begin(), tasks.end(), LiveTaskDetail::comesFirst);
    return tasks;
}

void PanelDemoFeed::fill(PanelStoreState& state, const QList<AgentSession>& sessions,
                         const QList<UsageSnapshot>& usage, const QList<ContinuityRecord>& records,
                         Instant at)
{
    state.liveTasks = tasks(sessions, at);
    QList<AgentPanelInput> inputs;
    QSet<AgentProvider> seen;
    for (const LiveTaskDetail& task : std::as_const(state.liveTasks)) {
        if (task.phase != SessionPhase::running || seen.contains(task.provider))
            continue;
        seen.insert(task.provider);
        inputs.append(exampleInput(task.provider));
    }
    // The overview leaves example quota out of real rows; here every row is an example.
    QList<UsageSnapshot> examples;
    for (UsageSnapshot snapshot : usage) {
        if (!snapshot.isDemo)
            continue;
        snapshot.isDemo = false;
        examples.append(snapshot);
    }
    state.overview = AgentPanelOverview::make(inputs, examples, state.liveTasks, at);
    state.dueRecords.clear();
    for (const ContinuityRecord& record : records) {
        const bool open = record.state == ContinuityRecord::State::active ||
                          record.state == ContinuityRecord::State::snoozed;
        if (record.isDemo && open)
            state.dueRecords.append(record);
    }
    state.dueRecordCount = static_cast<int>(state.dueRecords.size());
}

} // namespace ferrolune
