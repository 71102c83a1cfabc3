/*
 * Tests what is published about followed sessions: which health wins, which snapshots enter the
 * map and when a map is delivered again. The first tests fill the fields of
 * CodexRuntimeFollowState by hand and pass the times in. The last two run a whole observer against
 * a fake hub and move the probe's clocks themselves. Two clocks matter throughout: the date
 * decides whether a snapshot has expired, while uptime paces the repeats.
 */
#include "core/codex/ipc/CodexRuntimeFollowState.h"
#include "tests/core/codex/ipc/IPCFrames.h"
#include "tests/core/codex/ipc/RuntimeProbe.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/CodexFakeHub.h"
#include "testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace codexRuntimePublishTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Health = CodexRuntimeHealth;
using nlohmann::json;

namespace {

// The same instant as the probe's date, in seconds after 2001, so a conversationState(), dated ten
// seconds earlier, is recent here too.
const Instant now = 800'000'000;

// A follow of conversation `n`: live with `state` at revision 1, or still waiting.
CodexRuntimeFollow followOf(int n, const std::optional<json>& state)
{
    CodexRuntimeFollow follow{QString::fromStdString(ownerID), {}, 0};
    // Only an applied snapshot makes the follow live; without one the projection stays empty and
    // the follow counts as waiting.
    if (state)
        follow.projection.apply(ipc::fromJson(snapshotChange(1, *state)),
                                QString::fromStdString(threadID(n)));
    return follow;
}

// A terminal snapshot that lasts 12 s: ended(now - 13) expired one second ago, and ended(now)
// holds until now + 12. Two of them differ only in their times, which lets a test change one field
// and see whether it matters.
CodexActivitySnapshot ended(Instant observedAt)
{
    return CodexActivitySnapshot::make({.phase = SessionPhase::turnEnded,
                                        .observedAt = observedAt,
                                        .evidenceLabel = u"ended"_s,
                                        .expiresAt = observedAt + 12,
                                        .runtimeObservedAt = observedAt,
                                        .turnID = u"turn-1"_s});
}

TEST(CodexRuntimeFollowState, ReportsTheFirstHealthThatHolds)
{
    const json running = conversationState(1, "active", "inProgress");
    struct Case
    {
        const char* name;
        std::function<void(CodexRuntimeFollowState&)> arrange;
        Health expected;
    };
    // The order of the rows follows the precedence. The early rows also set up a weaker condition,
    // so they fail if two checks change places.
    const std::vector<Case> cases{
        {"unsupported over retrying",
         [](auto& state) {
             state.unsupported.insert(sessionID(1));
             state.retrying.insert(sessionID(2));
         },
         Health::unsupported},
        {"retrying over the handshake",
         [](auto& state) {
             state.clientID = CodexRuntimeFollowState::initializingClient;
             state.retrying.insert(sessionID(2));
         },
         Health::retrying},
        {"handshake pending",
         [](auto& state) { state.clientID = CodexRuntimeFollowState::initializingClient; },
         Health::connecting},
        {"a follow waiting beside a live one",
         [&](auto& state) {
             // One waiting follow is enough for connecting, although another one is already live.
             state.follows.insert(sessionID(1), followOf(1, running));
             state.follows.insert(sessionID(2), followOf(2, std::nullopt));
         },
         Health::connecting},
        {"nothing requested", [](auto&) {}, Health::connected},
        {"live follow",
         [&](auto& state) {
             // The failed attempt of session 2 does not count against a live follow of session 1.
             state.lastRequested = {sessionID(1)};
             state.attempts.insert(sessionID(2), 1);
             state.follows.insert(sessionID(1), followOf(1, running));
         },
         Health::connected},
        {"terminal only",
         [](auto& state) {
             // A session that has ended needs no follow, so the observer still counts as
             // connected.
             state.lastRequested = {sessionID(1)};
             state.terminal.insert(sessionID(1));
         },
         Health::connected},
        {"only failed attempts",
         [](auto& state) {
             // Attempts alone, with neither a follow nor a terminal session, mean that nobody
             // could be reached.
             state.lastRequested = {sessionID(1)};
             state.attempts.insert(sessionID(1), 2);
         },
         Health::unavailable},
        {"requested, not yet tried", [](auto& state) { state.lastRequested = {sessionID(1)}; },
         Health::connecting},
    };
    for (const Case& test : cases) {
        CodexRuntimeFollowState state;
        // An assigned ID stands for a finished handshake. It is set before arrange(), so that a
        // row can put the initializing value back.
        state.clientID = QString::fromStdString(clientID);
        test.arrange(state);
        EXPECT_EQ(state.health(), test.expected) << test.name;
    }
}

TEST(CodexRuntimeFollowState, PublishesLiveSnapshotsOverUnexpiredTerminalOnes)
{
    CodexRuntimeFollowState state;
    // Expired at now - 1, so it is left out of the map.
    state.terminalSnapshots.insert(sessionID(1), ended(now - 13));
    state.terminalSnapshots.insert(sessionID(2), ended(now));
    state.terminalSnapshots.insert(sessionID(3), ended(now));
    // The live follow replaces the unexpired terminal snapshot of the same session, which the
    // running phase below proves.
    state.follows.insert(sessionID(2), followOf(2, conversationState(2, "active", "inProgress")));
    // Re-armed and waiting: its old terminal snapshot is kept but not shown.
    state.follows.insert(sessionID(3), followOf(3, std::nullopt));
    const auto map = state.snapshots(now);
    EXPECT_EQ(map.keys().size(), 1);
    ASSERT_TRUE(map.contains(sessionID(2)));
    EXPECT_EQ(map.value(sessionID(2)).phase, SessionPhase::running);
    // snapshots() filters without deleting: the expired and the hidden entries are all still
    // stored.
    EXPECT_EQ(state.terminalSnapshots.size(), 3);
}

TEST(CodexRuntimeFollowState, DeliversChangesAtOnceAndTheSameMapAfterFourSeconds)
{
    CodexRuntimeFollowState state;
    const CodexRuntimeFollowState::Snapshots one{{sessionID(1), ended(now)}};
    // With no earlier delivery even an empty map is news.
    EXPECT_TRUE(state.shouldDeliver({}, now, 100)) << "nothing delivered yet";
    state.lastDelivered = one;
    state.lastDeliveredAt = 100;
    // The last delivery was at 100, so 103.9 is too early for an unchanged map and 104 is just
    // due; the limit itself counts.
    EXPECT_FALSE(state.shouldDeliver(one, now, 103.9));
    EXPECT_TRUE(state.shouldDeliver(one, now, 104));
    EXPECT_TRUE(state.shouldDeliver({}, now, 100.5)) << "one entry fewer";
    // A later observation alone is no change. Otherwise a steady session would be delivered again
    // at each observation instead of every four seconds.
    auto observedLater = one;
    observedLater[sessionID(1)].observedAt = now + 1;
    EXPECT_FALSE(state.shouldDeliver(observedLater, now, 100.5)) << "presents alike";
    // The turn does count as a change, even when phase and label stay the same.
    auto otherTurn = one;
    otherTurn[sessionID(1)].turnID = u"turn-2"_s;
    EXPECT_TRUE(state.shouldDeliver(otherTurn, now, 100.5));
}

TEST(CodexRuntimePublish, DeliversAnEmptyMapFirstThenRepeatsEveryFourToFiveSeconds)
{
    TemporaryDirectory home;
    CodexFakeHub hub(home.path());
    RuntimeProbe probe;
    probe.start(home.path());
    const auto client = handshake(hub);
    ASSERT_TRUE(client);
    ASSERT_TRUE(probe.waitForMaps(1));
    EXPECT_TRUE(probe.maps().front().isEmpty());
    const double first = probe.events().back().uptime;
    // The fake clock stands at 3.9 s while waitForMaps() spends 0.3 s of real time, so a map
    // arriving now would be a repeat that came too early.
    probe.uptime = first + 3.9;
    EXPECT_FALSE(probe.waitForMaps(2, 0.3));
    probe.uptime = first + 4.9;
    ASSERT_TRUE(probe.waitForMaps(2));
    // The map carries the uptime set by hand, which shows that no wait moved the clock in between.
    EXPECT_NEAR(probe.events().back().uptime - first, 4.9, 1e-6);
}

TEST(CodexRuntimePublish, AnExpiredTerminalSnapshotLeavesAtOnce)
{
    TemporaryDirectory home;
    CodexFakeHub hub(home.path());
    RuntimeProbe probe;
    probe.start(home.path());
    probe.observer().configure({sessionID(1)}, {});
    auto client = handshake(hub);
    ASSERT_TRUE(client && answerDiscovery(*client, 1));
    // An idle conversation with a completed turn gives a terminal snapshot, the kind that expires.
    ASSERT_TRUE(client->send(stateMessage(1, snapshotChange(1, conversationState(1, "idle", "completed")))));
    // Requires the map to be the latest event, so the count taken next includes it and a further
    // map must be a new delivery.
    ASSERT_TRUE(probe.waitUntil([](const auto& events) {
        return !events.empty() && events.back().kind == RuntimeProbe::Event::Kind::map &&
               events.back().map.contains(sessionID(1));
    }));
    const std::size_t delivered = probe.maps().size();
    // The date passes the snapshot's expiry, while uptime moves only 1 s, short of the 4 s after
    // which an unchanged map is repeated. The next map can therefore come only from the expiry.
    probe.date = probe.date + 12.5;
    probe.uptime = probe.uptime + 1;
    ASSERT_TRUE(probe.waitForMaps(delivered + 1));
    EXPECT_TRUE(probe.maps().back().isEmpty());
}

} // namespace

} // namespace codexRuntimePublishTest
