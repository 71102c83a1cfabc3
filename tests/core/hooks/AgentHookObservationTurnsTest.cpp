/*
 * Runs a table of event sequences through AgentHookObservation and compares the one session each
 * leaves with the expected phase, doubt, reliability and expiry. The steps of a scenario become
 * envelopes and are ingested one by one at their own times; an empty ingestion at the read time
 * follows, and then the session is read. Times within a scenario must not decrease, and the read
 * must not come before the last step, because a clock going back clears the state. Another rule is
 * covered by adding a row to the table.
 */
#include "HookEvents.h"
#include "core/hooks/AgentHookObservation.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace agentHookObservationTurnsTest {

using namespace ferrolune;
using ferrolune::test::hookEpoch;
using ferrolune::test::HookEvent;
using ferrolune::test::hookGeneration;

namespace {
using Kind = AgentHookEventKind;
using Doubt = AgentHookObservationUncertainty;
using Provider = AgentHookProvider;

// `at` serves both as the event's time and as the moment of its ingestion. An empty turn makes an
// event without a turn id.
struct Step
{
    Kind kind;
    std::optional<std::string> turn;
    double at;
};

// The rows are initialised by position, so a change in the order of these fields means changing
// every row.
struct Scenario
{
    std::string name;
    Provider provider;
    std::vector<Step> steps;
    double readAt;
    SessionPhase phase;
    std::optional<Doubt> doubt;
    // The kind of the event that the state rests on, which need not be the latest received. In
    // "waiting after the end is hidden" a wait arrives at 6, but this stays turnEnded.
    Kind lastEventKind;
    std::optional<std::string> activeTurn;
    // Expected for an end, or for a Claude wait whose turn was seen running. Ends from cursor and
    // codebuddy need no running event, while an end from qoder stays false. Running states and
    // states with a doubt are false too.
    bool reliable;
    // Counted from the event behind lastEventKind: 120 seconds for running, 60 for a wait, 300 for
    // an end or a session start. In "two waiting kinds keep the first" the wait at 1 gives 1 + 60
    // = 61, and the second wait at 2 does not extend it.
    double expiresAt;
};

// A Claude session whose active turn t0 runs while 127 other turns ended out of order: 128 turns held.
std::vector<Step> fullTurnTable()
{
    std::vector<Step> steps{{Kind::running, "t0", 0}};
    for (int index = 1; index < 128; ++index)
        steps.push_back({Kind::turnEnded, "x" + std::to_string(index), 1});
    return steps;
}

// Takes the first list by value and appends to that copy, so the sequences shared by several rows
// stay unchanged.
std::vector<Step> operator+(std::vector<Step> first, const std::vector<Step>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<Scenario> scenarios()
{
    // With 128 turns held and t0 still running, a further turn id is refused: t0 stays active
    // until 120 and the session shows capacityReached. Once t0 has ended, a running event does get
    // in and becomes the active turn, with expiry 3 + 120 = 123, though the order of turns stays
    // doubtful.
    const auto full = fullTurnTable();
    // t1 gets no end. It turns foreign when t2 starts at 10, so a read at 309 is 299 seconds later
    // and still doubtful, while one at 311 is past the 300 seconds and finds t2 ended reliably.
    const std::vector<Step> interrupted{
        {Kind::running, "t1", 0}, {Kind::running, "t2", 10}, {Kind::turnEnded, "t2", 20}};
    // t1 retires when t2 starts at 10, not at its own end at 5. A second end for it is swallowed
    // at 310, exactly 300 seconds later; at 311 it counts as a new turn and makes the order
    // doubtful. The expiry stays at 15 + 300 = 315 in both cases.
    const std::vector<Step> twoTurns{{Kind::running, "t1", 0},
                                     {Kind::turnEnded, "t1", 5},
                                     {Kind::running, "t2", 10},
                                     {Kind::turnEnded, "t2", 15}};
    using P = SessionPhase;
    // Rows that come in pairs read just before a limit and at it: a running turn still runs at
    // 119.9 and is expired at 120. Expiry changes the phase, the doubt and the reliability, while
    // the last kind, the turn and the expiry time are kept. A second turn beside a running one
    // causes ambiguousTurnOrder until the earlier turn's own end or enough time settles it.
    return {
        {"running then end",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::turnEnded, "t1", 10}},
         11,
         P::turnEnded,
         {},
         Kind::turnEnded,
         "t1",
         true,
         310},
        {"waiting without running",
         Provider::claude,
         {{Kind::waitingForPermission, "t1", 0}},
         1,
         P::waitingForApproval,
         {},
         Kind::waitingForPermission,
         "t1",
         false,
         60},
        {"two waiting kinds keep the first",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::waitingForPermission, "t1", 1}, {Kind::waitingForInput, "t1", 2}},
         3,
         P::unknown,
         Doubt::ambiguousTurnOrder,
         Kind::waitingForPermission,
         "t1",
         false,
         61},
        {"two terminal kinds",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::turnEnded, "t1", 5}, {Kind::failed, "t1", 6}},
         7,
         P::unknown,
         Doubt::ambiguousTurnOrder,
         Kind::turnEnded,
         "t1",
         false,
         305},
        {"waiting after the end is hidden",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::turnEnded, "t1", 5}, {Kind::waitingForInput, "t1", 6}},
         7,
         P::turnEnded,
         {},
         Kind::turnEnded,
         "t1",
         true,
         305},
        {"new turn while one runs",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::running, "t2", 10}},
         11,
         P::unknown,
         Doubt::ambiguousTurnOrder,
         Kind::running,
         "t2",
         false,
         130},
        {"foreign turn resolved by its end",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::running, "t2", 10}, {Kind::turnEnded, "t1", 20}},
         21,
         P::running,
         {},
         Kind::running,
         "t2",
         false,
         130},
        {"late end of a retired turn is swallowed",
         Provider::claude,
         {{Kind::running, "t1", 0},
          {Kind::turnEnded, "t1", 5},
          {Kind::running, "t2", 10},
          {Kind::turnEnded, "t1", 100}},
         101,
         P::running,
         {},
         Kind::running,
         "t2",
         false,
         130},
        {"retired turn swallows for 300 s",
         Provider::claude,
         twoTurns + std::vector<Step>{{Kind::turnEnded, "t1", 310}},
         310,
         P::turnEnded,
         {},
         Kind::turnEnded,
         "t2",
         true,
         315},
        {"retired turn older than 300 s is new", Provider::claude,
         twoTurns + std::vector<Step>{{Kind::turnEnded, "t1", 311}}, 311, P::unknown,
         Doubt::ambiguousTurnOrder, Kind::turnEnded, "t2", false, 315},
        {"interrupted turn still foreign at 299 s", Provider::claude, interrupted, 309, P::unknown,
         Doubt::ambiguousTurnOrder, Kind::turnEnded, "t2", false, 320},
        {"interrupted turn resolved after 300 s",
         Provider::claude,
         interrupted,
         311,
         P::turnEnded,
         {},
         Kind::turnEnded,
         "t2",
         true,
         320},
        {"cursor end moves the turn on",
         Provider::cursor,
         {{Kind::turnEnded, "t1", 0}, {Kind::turnEnded, "t2", 10}},
         11,
         P::turnEnded,
         {},
         Kind::turnEnded,
         "t2",
         true,
         310},
        {"cursor abort",
         Provider::cursor,
         {{Kind::aborted, "t1", 0}},
         1,
         P::turnEnded,
         {},
         Kind::aborted,
         "t1",
         true,
         300},
        {"codebuddy end",
         Provider::codebuddy,
         {{Kind::turnEnded, "t1", 0}},
         1,
         P::turnEnded,
         {},
         Kind::turnEnded,
         "t1",
         true,
         300},
        {"codebuddy waiting lacks evidence",
         Provider::codebuddy,
         {{Kind::waitingForPermission, "t1", 0}},
         1,
         P::waitingForApproval,
         {},
         Kind::waitingForPermission,
         "t1",
         false,
         60},
        {"kimi abort",
         Provider::kimi,
         {{Kind::running, "t1", 0}, {Kind::aborted, "t1", 5}},
         6,
         P::turnEnded,
         {},
         Kind::aborted,
         "t1",
         true,
         305},
        {"claude failure",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::failed, "t1", 5}},
         6,
         P::failed,
         {},
         Kind::failed,
         "t1",
         true,
         305},
        {"qoder end is never vouched for",
         Provider::qoder,
         {{Kind::turnEnded, "t1", 0}},
         1,
         P::turnEnded,
         {},
         Kind::turnEnded,
         "t1",
         false,
         300},
        {"missing turn identity",
         Provider::claude,
         {{Kind::running, {}, 0}},
         1,
         P::unknown,
         Doubt::missingTurnIdentity,
         Kind::running,
         {},
         false,
         120},
        {"missing turn identity cleared by a new running turn",
         Provider::claude,
         {{Kind::running, "t1", 0},
          {Kind::turnEnded, "t1", 3},
          {Kind::turnEnded, {}, 5},
          {Kind::running, "t2", 10}},
         11,
         P::running,
         {},
         Kind::running,
         "t2",
         false,
         130},
        {"missing turn identity stays for qoder",
         Provider::qoder,
         {{Kind::sessionStarted, {}, 0}, {Kind::turnEnded, {}, 5}, {Kind::turnEnded, {}, 10}},
         11,
         P::unknown,
         Doubt::missingTurnIdentity,
         Kind::turnEnded,
         {},
         false,
         310},
        {"session start only",
         Provider::claude,
         {{Kind::sessionStarted, {}, 0}},
         1,
         P::unknown,
         Doubt::noRunSignal,
         Kind::sessionStarted,
         {},
         false,
         300},
        {"session start during a turn changes nothing",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::sessionStarted, {}, 5}},
         6,
         P::running,
         {},
         Kind::running,
         "t1",
         false,
         120},
        {"running just before expiry",
         Provider::claude,
         {{Kind::running, "t1", 0}},
         119.9,
         P::running,
         {},
         Kind::running,
         "t1",
         false,
         120},
        {"running expires at 120 s",
         Provider::claude,
         {{Kind::running, "t1", 0}},
         120,
         P::unknown,
         Doubt::expired,
         Kind::running,
         "t1",
         false,
         120},
        {"waiting just before expiry",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::waitingForInput, "t1", 0}},
         59.9,
         P::waitingForUser,
         {},
         Kind::waitingForInput,
         "t1",
         true,
         60},
        {"waiting expires at 60 s",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::waitingForInput, "t1", 0}},
         60,
         P::unknown,
         Doubt::expired,
         Kind::waitingForInput,
         "t1",
         false,
         60},
        {"end just before expiry",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::turnEnded, "t1", 0}},
         299.9,
         P::turnEnded,
         {},
         Kind::turnEnded,
         "t1",
         true,
         300},
        {"end expires at 300 s",
         Provider::claude,
         {{Kind::running, "t1", 0}, {Kind::turnEnded, "t1", 0}},
         300,
         P::unknown,
         Doubt::expired,
         Kind::turnEnded,
         "t1",
         false,
         300},
        {"waiting of a 129th turn is refused", Provider::claude,
         full + std::vector<Step>{{Kind::waitingForPermission, "new", 2}}, 3, P::unknown,
         Doubt::capacityReached, Kind::running, "t0", false, 120},
        {"running of a 129th turn while one runs is refused", Provider::claude,
         full + std::vector<Step>{{Kind::running, "new", 2}}, 3, P::unknown, Doubt::capacityReached,
         Kind::running, "t0", false, 120},
        {"running of a 129th turn after an end supersedes it", Provider::claude,
         full + std::vector<Step>{{Kind::turnEnded, "t0", 2}, {Kind::running, "new", 3}}, 4, P::unknown,
         Doubt::ambiguousTurnOrder, Kind::running, "new", false, 123},
    };
}

AgentHookEnvelope envelopeFor(Provider provider, const Step& step)
{
    HookEvent event(step.kind, step.at, provider);
    event.turn(step.turn);
    // Cursor sessions are listed by conversation, so the test expects "cursor:c1" where the other
    // providers give ":s1".
    if (provider == Provider::cursor)
        event.conversation("c1");
    return event;
}
} // namespace

TEST(AgentHookObservationTurns, ScenariosDeriveThePhaseWithItsDoubtAndExpiry)
{
    for (const Scenario& scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        AgentHookObservation observation(scenario.provider, hookGeneration, hookEpoch);
        for (const Step& step : scenario.steps)
            observation.ingest({envelopeFor(scenario.provider, step)}, hookEpoch + step.at);
        const Instant now = hookEpoch + scenario.readAt;
        // Lets the rules that depend on time run at the read time. In the interrupted rows the
        // last event is at 20, so without this no ingestion would follow the end of the 300
        // seconds.
        observation.ingest({}, now);

        const auto observations = observation.observations(now);
        // Must be an ASSERT, since front() on an empty vector is undefined. It leaves the whole
        // test, so the rows after a failing one are not run.
        ASSERT_EQ(observations.size(), 1u);
        const AgentHookSessionObservation& result = observations.front();
        EXPECT_EQ(result.id, std::string(rawValue(scenario.provider)) +
                                 (scenario.provider == Provider::cursor ? ":c1" : ":s1"));
        EXPECT_EQ(result.phase, scenario.phase);
        EXPECT_EQ(result.uncertainty, scenario.doubt);
        EXPECT_EQ(result.lastEventKind, scenario.lastEventKind);
        EXPECT_EQ(result.sourceTurnID, scenario.activeTurn);
        EXPECT_EQ(result.supportsReliableNotification, scenario.reliable);
        // An occurrence id exists exactly when the state is reliable, so a doubtful or expired
        // state must not carry one.
        EXPECT_EQ(result.occurrenceID.has_value(), scenario.reliable);
        EXPECT_EQ(result.expiresAt, hookEpoch + scenario.expiresAt);
    }
}

} // namespace agentHookObservationTurnsTest
