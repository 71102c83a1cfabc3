#include "core/notifications/NotificationEventSnapshot.h"

#include "core/continuity/ReminderPolicy.h"
#include "core/hooks/AgentHookSessionRow.h"
#include "core/model/SecondsText.h"
#include "hooksupport/Instant.h"

namespace ferrolune {

namespace {

QString phaseName(SessionPhase phase)
{
    return QString::fromLatin1(EnumNames<SessionPhase>::names.at(static_cast<std::size_t>(phase)));
}

void appendHookEvents(const NotificationEventSnapshot::State& state, QList<LuneNotificationEvent>& events)
{
    for (const auto& observation : state.hookObservations) {
        if (!observation.supportsReliableNotification || !observation.occurrenceID)
            continue;
        // The hook evidence's decision, the one its session's task shows: nothing before the
        // event or past its expiry.
        const SessionPhase phase = observation.decideAt(state.now).phase;
        // An aborted or ended session is no completed turn.
        const bool completed =
            phase == SessionPhase::turnEnded && observation.lastEventKind == AgentHookEventKind::turnEnded;
        if (!completed && !needsAttention(phase))
            continue;
        events.append({completed ? LuneNotificationKind::completed : LuneNotificationKind::needsAttention,
                       agentHookRowID(observation), QString::fromStdString(*observation.occurrenceID),
                       observation.receivedAt, false});
    }
}

void appendCodexEvents(const NotificationEventSnapshot::State& state, QList<LuneNotificationEvent>& events)
{
    if (!state.codexIsConnected)
        return;
    QHash<QString, const LiveTaskDetail*> tasks;
    for (const LiveTaskDetail& task : state.liveTasks) {
        if (task.provider == AgentProvider::codex && task.turnID && !tasks.contains(task.id))
            tasks.insert(task.id, &task);
    }
    for (const auto& session : state.sessions) {
        if (session.isDemo || session.provider != AgentProvider::codex)
            continue;
        const LiveTaskDetail* found = tasks.value(session.id);
        if (!found)
            continue;
        const SessionPhase phase = found->phase;
        if (phase == SessionPhase::turnEnded && found->runEndedAt) {
            events.append({LuneNotificationKind::completed, session.id,
                           *found->turnID + u":ended:"_qs +
                               SecondsText::withFraction(unixFromInstant(*found->runEndedAt)),
                           *found->runEndedAt, false});
        } else if (needsAttention(phase) && found->lastActivityAt) {
            events.append({LuneNotificationKind::needsAttention, session.id,
                           *found->turnID + u':' + phaseName(phase), *found->lastActivityAt, false});
        }
    }
}

} // namespace

QList<LuneNotificationEvent> NotificationEventSnapshot::events(const State& state)
{
    QList<LuneNotificationEvent> events;
    if (state.showingDemoData)
        return events;
    for (const auto& record : state.dueRecords) {
        if (!record.isDemo)
            events.append(LuneNotificationEvent::continuity(record));
    }
    if (state.preferences.remindersEnabled &&
        !ReminderPolicy::isQuietTime(state.preferences, state.now, state.calendar)) {
        if (auto idle = LuneNotificationEvent::idleProjects(state.idleProjects, state.idleThresholdDays,
                                                            state.now, state.calendar))
            events.append(*idle);
    }
    appendHookEvents(state, events);
    appendCodexEvents(state, events);
    return events;
}

} // namespace ferrolune
