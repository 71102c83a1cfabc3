#include "core/notifications/NotificationEventSnapshot.h"

#include <functional>
#include <gtest/gtest.h>

namespace ferrolune::notificationEventSnapshotTest {
namespace {

using namespace Qt::StringLiterals;
using Kind = LuneNotificationKind;
using State = NotificationEventSnapshot::State;

constexpr double unixOffset = 978307200;
// A whole number of seconds since 1970.
constexpr double runEnd = 1'700'000'000 - unixOffset;

AgentSession codexSession(const QString& id)
{
    AgentSession session;
    session.id = id;
    session.provider = AgentProvider::codex;
    return session;
}

CodexActivitySnapshot activity(SessionPhase phase, std::optional<Instant> ended = runEnd,
                               std::optional<QString> turn = u"t1"_s)
{
    return CodexActivitySnapshot::make({.phase = phase,
                                        .lastActivityAt = runEnd,
                                        .observedAt = runEnd,
                                        .runEndedAt = ended,
                                        .turnID = turn});
}

AgentHookSessionObservation hook(SessionPhase phase, AgentHookEventKind last, bool reliable = true,
                                 std::optional<std::string> occurrence = "o1")
{
    AgentHookSessionObservation observation;
    observation.id = "claude:s1";
    observation.phase = phase;
    observation.lastEventKind = last;
    observation.receivedAt = runEnd;
    observation.supportsReliableNotification = reliable;
    observation.occurrenceID = occurrence;
    return observation;
}

State base()
{
    State state;
    state.now = runEnd + 1;
    state.calendar = QTimeZone::utc();
    state.idleThresholdDays = 7;
    state.codexIsConnected = true;
    state.preferences.quietHoursEnabled = false;
    return state;
}

// The session's live task as the merge decides it from `snapshot` at the state's instant.
State withCodex(CodexActivitySnapshot snapshot)
{
    State state = base();
    state.sessions = {codexSession(u"c"_s)};
    LiveTaskDetail task;
    task.id = u"c"_s;
    task.provider = AgentProvider::codex;
    task.phase = snapshot.phaseAt(state.now);
    task.turnID = snapshot.turnID;
    task.runEndedAt = snapshot.runEndedAt;
    task.lastActivityAt = snapshot.lastActivityAt;
    state.liveTasks = {task};
    return state;
}

struct Case
{
    const char* name;
    std::function<State()> state;
    QStringList expected; // "kind source occurrence"
};

QString describe(const LuneNotificationEvent& event)
{
    static const char* kinds[] = {"completed", "needsAttention", "continuityDue", "idleProjects"};
    return QString::fromLatin1(kinds[static_cast<int>(event.kind)]) + u' ' + event.sourceID + u' ' +
           event.occurrenceID;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class NotificationEventSnapshotTest : public testing::TestWithParam<Case>
{};

TEST_P(NotificationEventSnapshotTest, Events)
{
    QStringList described;
    for (const auto& event : NotificationEventSnapshot::events(GetParam().state()))
        described << describe(event);
    EXPECT_EQ(described, GetParam().expected);
}

IdleProject idle(Instant since)
{
    IdleProject project;
    project.id = u"p"_s;
    project.idleSince = since;
    return project;
}

ContinuityRecord record(const QString& id, bool demo)
{
    ContinuityRecord result;
    result.id = id;
    result.lastProgressAt = runEnd;
    result.isDemo = demo;
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationEventSnapshotTest,
    testing::Values(
        Case{"codexEndedWhole",
             [] { return withCodex(activity(SessionPhase::turnEnded)); },
             {u"completed c t1:ended:1700000000.0"_s}},
        Case{"codexEndedQuarter",
             [] { return withCodex(activity(SessionPhase::turnEnded, runEnd + 0.25)); },
             {u"completed c t1:ended:1700000000.25"_s}},
        Case{"codexWaiting",
             [] { return withCodex(activity(SessionPhase::waitingForUser)); },
             {u"needsAttention c t1:waitingForUser"_s}},
        Case{"codexEndedWithoutEnd",
             [] { return withCodex(activity(SessionPhase::turnEnded, std::nullopt)); },
             {}},
        Case{"codexNoTurn",
             [] { return withCodex(activity(SessionPhase::waitingForUser, runEnd, std::nullopt)); },
             {}},
        Case{"codexRunningIsQuiet", [] { return withCodex(activity(SessionPhase::running)); }, {}},
        Case{"codexDecidedUnknownIsQuiet",
             [] {
                 State state = withCodex(activity(SessionPhase::turnEnded));
                 state.liveTasks.first().phase = SessionPhase::unknown;
                 return state;
             },
             {}},
        Case{"codexDisconnected",
             [] {
                 State state = withCodex(activity(SessionPhase::turnEnded));
                 state.codexIsConnected = false;
                 return state;
             },
             {}},
        Case{"demoData",
             [] {
                 State state = withCodex(activity(SessionPhase::turnEnded));
                 state.showingDemoData = true;
                 state.dueRecords = {record(u"r"_s, false)};
                 return state;
             },
             {}},
        Case{"demoCodexSession",
             [] {
                 State state = withCodex(activity(SessionPhase::turnEnded));
                 state.sessions.first().isDemo = true;
                 return state;
             },
             {}},
        Case{"hookTurnEnded",
             [] {
                 State state = base();
                 state.hookObservations = {hook(SessionPhase::turnEnded, AgentHookEventKind::turnEnded)};
                 return state;
             },
             {u"completed official-hook:claude:s1 o1"_s}},
        Case{"hookAbortedOrEnded",
             [] {
                 State state = base();
                 state.hookObservations = {hook(SessionPhase::turnEnded, AgentHookEventKind::aborted),
                                           hook(SessionPhase::turnEnded, AgentHookEventKind::sessionEnded)};
                 return state;
             },
             {}},
        Case{"hookUnreliableOrNoOccurrence",
             [] {
                 State state = base();
                 state.hookObservations = {
                     hook(SessionPhase::waitingForApproval, AgentHookEventKind::waitingForPermission, false),
                     hook(SessionPhase::waitingForApproval, AgentHookEventKind::waitingForPermission, true,
                          std::nullopt)};
                 return state;
             },
             {}},
        Case{"idleWithRemindersOff",
             [] {
                 State state = base();
                 state.idleProjects = {idle(runEnd - 86400)};
                 state.preferences.remindersEnabled = false;
                 return state;
             },
             {}},
        Case{"idleInQuietHours",
             [] {
                 State state = base();
                 state.idleProjects = {idle(runEnd - 8 * 86400)};
                 state.preferences.quietHoursEnabled = true;
                 state.preferences.quietStartHour = 0;
                 state.preferences.quietEndHour = 23;
                 return state;
             },
             {}},
        Case{"idleInTheFuture",
             [] {
                 State state = base();
                 // Idle for six days: the seven-day threshold is crossed only tomorrow.
                 state.idleProjects = {idle(runEnd - 6 * 86400)};
                 return state;
             },
             {}},
        Case{"orderOfKinds",
             [] {
                 State state = withCodex(activity(SessionPhase::turnEnded));
                 state.dueRecords = {record(u"demo"_s, true), record(u"r"_s, false)};
                 state.idleProjects = {idle(runEnd - 8 * 86400), idle(runEnd - 7 * 86400 - 10)};
                 state.hookObservations = {hook(SessionPhase::failed, AgentHookEventKind::failed)};
                 return state;
             },
             {u"continuityDue r 1700000000.0|none"_s, u"idleProjects idle-projects 2023-11-14"_s,
              u"needsAttention official-hook:claude:s1 o1"_s, u"completed c t1:ended:1700000000.0"_s}}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
} // namespace ferrolune::notificationEventSnapshotTest
