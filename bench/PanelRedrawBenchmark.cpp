// One redraw of the top panel: the live task merge at 500 Codex sessions, 300 hook observations
// and 100 OpenCode sessions, then the overview rows, the running snapshot and the next deadline,
// evaluated at one instant as the panel does.

#include "bench/support/PeakMemory.h"
#include "core/panel/AgentPanelOverview.h"
#include "core/panel/CompactPanelRefreshDeadline.h"
#include "core/panel/CompactTaskSnapshot.h"
#include "core/panel/LiveTaskDetail.h"

#include <QUuid>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Every age and expiry below is relative to this fixed instant, so nothing expires while the
// benchmark runs.
constexpr Instant now = 800000000;

using ferrolune::bench::peakResidentKiB;

AgentSession session(QString id, const AgentProvider& provider, int index)
{
    AgentSession made;
    made.id = std::move(id);
    made.title = u"修复登录流程的回归 "_s + QString::number(index);
    made.provider = provider;
    // Every fifth session is running. The modulo binds before the subtraction in updatedAt, so
    // index 7 was updated at now - 7 and sessions of one kind carry different times.
    made.phase = index % 5 == 0 ? SessionPhase::running : SessionPhase::turnEnded;
    made.updatedAt = now - index % 900;
    return made;
}

struct Inputs
{
    QList<AgentSession> sessions;
    QHash<QString, CodexActivitySnapshot> activities;
    QHash<QString, CodexModelConfiguration> configurations;
    QList<AgentHookSessionObservation> hooks;
    OpenCodeActivityEvidence openCode;
    QList<AgentPanelInput> inputs;
};

Inputs inputs()
{
    Inputs made;
    for (int index = 0; index < 500; ++index) {
        // The same id keys the session, its activity and its configuration, which is what lets the
        // merge join the three. The UUIDs are random, so hash order can differ between runs.
        const QString id = u"codex-live:"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        made.sessions.append(session(id, AgentProvider::codex, index));
        CodexActivitySnapshot activity;
        // The activity phase follows a different modulus from the session phase, so the two
        // sources often disagree. At index 3 only the activity is running, at index 5 only the
        // session, and at index 15 both.
        activity.phase = index % 3 == 0 ? SessionPhase::running : SessionPhase::turnEnded;
        activity.observedAt = now - 2;
        activity.runtimeObservedAt = now - 2;
        // Expiries spread from 30 to 49 seconds ahead, so every activity is still valid at now.
        activity.expiresAt = now + 30 + index % 20;
        activity.runStartedAt = now - 100;
        activity.model = u"gpt-5-codex"_s;
        activity.evidenceLabel = u"Codex"_s;
        made.activities.insert(id, activity);
        // The configured model differs from the activity's and is older, 600 seconds against 2, so
        // the merge is given two candidates for the model.
        made.configurations.insert(id, CodexModelConfiguration{u"gpt-5"_s, now - 600});
    }
    for (int index = 0; index < 300; ++index) {
        AgentHookSessionObservation observation;
        observation.id = "claude:" + std::to_string(index);
        observation.provider = AgentHookProvider::claude;
        // One hook in four is running and the others wait for the user, while the matching session
        // below is running or ended by its own modulus.
        observation.phase = index % 4 == 0 ? SessionPhase::running : SessionPhase::waitingForUser;
        observation.receivedAt = now - 5;
        observation.expiresAt = now + 120;
        made.hooks.append(observation);
        // The session id is the observation id behind a prefix, such as official-hook:claude:7, so
        // each hook has a session to match.
        made.sessions.append(session(u"official-hook:"_s + QString::fromStdString(observation.id),
                                     AgentProvider::claude, index));
    }
    // Kept as a separate list because the evidence is made from the OpenCode sessions alone. They
    // are then appended to the common list, which ends with 900 sessions.
    QList<AgentSession> openCodeSessions;
    for (int index = 0; index < 100; ++index)
        openCodeSessions.append(
            session(u"opencode-official-"_s + QString::number(index), AgentProvider::openCode, index));
    made.sessions.append(openCodeSessions);
    made.openCode = OpenCodeActivityEvidence::make(openCodeSessions, now - 1);
    // One enabled connection for each provider that has sessions above, with runtime and quota
    // both switched on.
    for (const AgentProvider& provider :
         {AgentProvider::codex, AgentProvider::claude, AgentProvider::openCode}) {
        AgentPanelInput input;
        input.connection = LocalAgentConnection(provider);
        input.connection.isEnabled = true;
        input.runtimeEnabled = true;
        input.quotaSupported = true;
        input.quotaEnabled = true;
        made.inputs.append(input);
    }
    return made;
}

void redraw(benchmark::State& state)
{
    // Built once before the loop, so creating UUIDs and strings is not timed. The loop only reads
    // it, and every iteration merges identical data.
    const Inputs given = inputs();
    for (auto _ : state) {
        // The merge comes first because the overview and the snapshot are both derived from its
        // tasks. Passing the same now to each step keeps them at one instant.
        const QList<LiveTaskDetail> tasks =
            LiveTaskDetail::make(given.sessions, given.activities, now, given.configurations, {}, given.hooks,
                                 given.openCode, std::nullopt);
        const QList<AgentPanelOverview> overview = AgentPanelOverview::make(given.inputs, {}, tasks, now);
        const CompactTaskSnapshot snapshot(tasks);
        benchmark::DoNotOptimize(overview);
        benchmark::DoNotOptimize(snapshot);
        // The deadline is computed from two instants alone, the first 3 seconds before now, so its
        // cost does not depend on the number of tasks.
        benchmark::DoNotOptimize(CompactPanelRefreshDeadline::next(now - 3, now));
    }
    state.counters["peak_rss_kib"] = static_cast<double>(peakResidentKiB());
}
BENCHMARK(redraw)->Unit(benchmark::kMillisecond);

} // namespace
