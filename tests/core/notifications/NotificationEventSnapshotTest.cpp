#include "core/notifications/NotificationEventSnapshot.h"

#include "hooksupport/Instant.h"

#include <functional>
#include <gtest/gtest.h>

namespace ferrolune::notificationEventSnapshotTest {
namespace {

using namespace Qt::StringLiterals;
using Kind = LuneNotificationKind;
using State = NotificationEventSnapshot::State;

// A whole number of seconds after 1970.
constexpr double runEnd = instantFromUnix(1'700'000'000);

AgentSession codexSession(const QString& id)
{
    AgentSession session;
    session.id = id;
    session.provider = AgentProvider::codex;
    return session;
}

// The live task of the Codex session "c" as the merge decided it: at `phase`, in `turn`.
LiveTaskDetail decided(SessionPhase phase, std::optional<Instant> ended = runEnd,
                       std::optional<QString> turn = u"t1"_s)
{
    LiveTaskDetail task;
    task.id = u"c"_s;
    task.provider = AgentProvider::codex;
    task.phase = phase;
    task.turnID = std::move(turn);
    task.runEndedAt = ended;
    task.lastActivityAt = runEnd;
    return task;
}

AgentHookSessionObservation hook(SessionPhase phase, AgentHookEventKind last, bool reliable = true,
                                 std::optional<std::string> occurrence = "o1")
{
    AgentHookSessionObservation observation;
    observation.id = "claude:s1";
    observation.phase = phase;
    observation.lastEventKind = last;
    observation.receivedAt = runEnd;
    observation.expiresAt = runEnd + 60;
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

// The Codex session "c" listed with its decided task.
State withCodex(LiveTaskDetail task)
{
    State state = base();
    state.sessions = {codexSession(u"c"_s)};
    state.liveTasks = {std::move(task)};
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
             [] { return withCodex(decided(SessionPhase::turnEnded)); },
             {u"completed c t1:ended:1700000000.0"_s}},
        Case{"codexEndedQuarter",
             [] { return withCodex(decided(SessionPhase::turnEnded, runEnd + 0.25)); },
             {u"completed c t1:ended:1700000000.25"_s}},
        Case{"codexWaiting",
             [] { return withCodex(decided(SessionPhase::waitingForUser)); },
             {u"needsAttention c t1:waitingForUser"_s}},
        Case{"codexEndedWithoutEnd",
             [] { return withCodex(decided(SessionPhase::turnEnded, std::nullopt)); },
             {}},
        Case{"codexNoTurn",
             [] { return withCodex(decided(SessionPhase::waitingForUser, runEnd, std::nullopt)); },
             {}},
        Case{"codexRunningIsQuiet", [] { return withCodex(decided(SessionPhase::running)); }, {}},
        Case{"codexDecidedUnknownIsQuiet", [] { return withCodex(decided(SessionPhase::unknown)); }, {}},
        Case{"codexDisconnected",
             [] {
                 State state = withCodex(decided(SessionPhase::turnEnded));
                 state.codexIsConnected = false;
                 return state;
             },
             {}},
        Case{"demoData",
             [] {
                 State state = withCodex(decided(SessionPhase::turnEnded));
                 state.showingDemoData = true;
                 state.dueRecords = {record(u"r"_s, false)};
                 return state;
             },
             {}},
        Case{"demoCodexSession",
             [] {
                 State state = withCodex(decided(SessionPhase::turnEnded));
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
        Case{"hookPastItsExpiryOrAheadOfTheClock",
             [] {
                 State state = base();
                 AgentHookSessionObservation lapsed =
                     hook(SessionPhase::waitingForUser, AgentHookEventKind::waitingForInput);
                 lapsed.expiresAt = state.now;
                 AgentHookSessionObservation ahead =
                     hook(SessionPhase::turnEnded, AgentHookEventKind::turnEnded);
                 ahead.receivedAt = state.now + 0.5;
                 state.hookObservations = {lapsed, ahead};
                 return state;
             },
             {}},
        Case{"hookInDoubt",
             [] {
                 State state = base();
                 state.hookObservations = {hook(SessionPhase::failed, AgentHookEventKind::failed)};
                 state.hookObservations.first().uncertainty = AgentHookObservationUncertainty::noRunSignal;
                 return state;
             },
             {}},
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
                 State state = withCodex(decided(SessionPhase::turnEnded));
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
