/*
 * Plays the hub's side of following conversations: the observer discovers an owner, asks it to
 * follow, takes snapshots and patches, sends heartbeats, and backs off or stops when something
 * goes wrong. `Session` does the handshake, and its helpers answer discoveries and send states.
 * Tests then read the observer's messages in order, along with the maps, health states and
 * diagnostics the probe recorded. Protocol time moves only when a test changes `probe.uptime`, so
 * a test first waits for the event that starts a timer and then advances the clock.
 */
#include "tests/core/codex/ipc/RuntimeProbe.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/CodexFakeHub.h"
#include "testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace codexRuntimeMessagesTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Health = CodexRuntimeHealth;
using nlohmann::json;

namespace {

// A hub that has welcomed an observer asked to follow conversations 1…`count`.
struct Session
{
    TemporaryDirectory home;
    CodexFakeHub hub{home.path()};
    RuntimeProbe probe;
    std::optional<CodexFakeHub::Client> client;

    // The conversations are configured before the handshake, so discoveries can go out as soon as
    // the welcome is read. `client` stays empty if the handshake fails, and the helpers below,
    // except `live`, use it unchecked.
    explicit Session(int count = 1)
    {
        probe.start(home.path());
        probe.observer().configure(sessions(count), {});
        client = handshake(hub);
    }

    static QStringList sessions(int count)
    {
        QStringList ids;
        for (int n = 1; n <= count; ++n)
            ids.append(sessionID(n));
        return ids;
    }

    // Answers the discovery of `n` and sends a snapshot of `state` at `revision`.
    bool follow(int n, const json& state, double revision = 1)
    {
        // The snapshot goes out only if the discovery was answered, as an owner has to be known
        // first.
        return answerDiscovery(*client, n) && client->send(stateMessage(n, snapshotChange(revision, state)));
    }
    bool followRunning(int n) { return follow(n, conversationState(n, "active", "inProgress")); }
    // Follows `n` until its running snapshot is published.
    bool live(int n) { return client && followRunning(n) && published(n, SessionPhase::running); }

    void advance(double seconds) { probe.uptime = probe.uptime + seconds; }

    // The next owner discovery of `n`, or nothing within `seconds`.
    std::optional<json> discovery(double seconds = 5)
    {
        // Matches on type and method alone, so a heartbeat counts too. With several conversations,
        // whichever discovery arrives first is returned.
        return client->receiveMatching("request", "thread-owner-discovery", seconds);
    }

    // Looks through the whole list of events, not just the latest, so a phase that has since been
    // replaced still counts. To check the current state, use the last map instead.
    bool published(int n, SessionPhase phase)
    {
        return probe.waitUntil([&](const std::vector<RuntimeProbe::Event>& events) {
            return std::any_of(events.cbegin(), events.cend(), [&](const RuntimeProbe::Event& event) {
                const auto snapshot = event.map.constFind(sessionID(n));
                return event.kind == RuntimeProbe::Event::Kind::map && snapshot != event.map.cend() &&
                       snapshot->phase == phase;
            });
        });
    }
};

// Judges a single "following" message and uses it up. An unread "following" true ahead of it makes
// this return false, so tests read those first. The target list must hold exactly `owner`.
bool stopsFollowing(CodexFakeHub::Client& client, int n, const std::string& owner = ownerID)
{
    const auto message = nextFollowing(client);
    return message && message->at("params").at("following") == false &&
           message->at("params").at("conversationId") == threadID(n) &&
           message->at("targetClientIds") == json::array({owner});
}

TEST(CodexRuntimeMessages, AnUnansweredHandshakeEndsTheConnectionAfterTenSeconds)
{
    TemporaryDirectory home;
    CodexFakeHub hub(home.path());
    RuntimeProbe probe;
    probe.start(home.path());
    auto client = hub.accept();
    // Reading the request first makes sure the handshake is under way before the clock moves. No
    // welcome is ever sent.
    ASSERT_TRUE(client && client->receive());
    probe.uptime = probe.uptime + 10.5;
    // An overdue answer is reported with the same word as a gap in revisions.
    EXPECT_TRUE(probe.waitForDiagnostic(u"revisionGap"_s));
    EXPECT_TRUE(probe.waitForHealth(Health::retrying));
}

TEST(CodexRuntimeMessages, IgnoresStrayResponsesAndDeclinesTheHubsRequests)
{
    TemporaryDirectory home;
    CodexFakeHub hub(home.path());
    RuntimeProbe probe;
    probe.start(home.path());
    auto client = hub.accept();
    ASSERT_TRUE(client);
    const auto initialize = client->receive();
    ASSERT_TRUE(initialize);
    const json welcome = CodexFakeHub::response(
        *initialize, {{"resultType", "success"}, {"result", {{"clientId", clientID}}}});
    ASSERT_TRUE(client->send(welcome));
    // A second answer to the handshake, even a refusing one, and an answer to nothing.
    ASSERT_TRUE(client->send(CodexFakeHub::response(*initialize, {{"resultType", "error"}})));
    ASSERT_TRUE(client->send({{"type", "response"}, {"requestId", "never-sent"}, {"resultType", "error"}}));

    // Messages on one connection are read in order, so an answer to "r1" also shows that the
    // observer got past both stray responses.
    ASSERT_TRUE(client->send({{"type", "client-discovery-request"}, {"requestId", "r1"}}));
    const auto answer = client->receiveMatching("client-discovery-response");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (json{{"type", "client-discovery-response"},
                             {"requestId", "r1"},
                             {"response", {{"canHandle", false}}}}));
    ASSERT_TRUE(client->send({{"type", "request"}, {"requestId", "r2"}, {"method", "thread-archive"}}));
    const auto refusal = client->receiveMatching("response");
    ASSERT_TRUE(refusal);
    // Compares the whole object, so an additional field in the refusal would fail the test too.
    EXPECT_EQ(*refusal, (json{{"type", "response"},
                              {"requestId", "r2"},
                              {"resultType", "error"},
                              {"error", "unsupported-method"}}));
    EXPECT_TRUE(probe.waitForHealth(Health::connected));
    EXPECT_TRUE(probe.diagnostics().empty());
}

TEST(CodexRuntimeMessages, TakesASnapshotAndDropsPatchesBeforeIt)
{
    Session session;
    ASSERT_TRUE(session.client && answerDiscovery(*session.client, 1));
    // Would mark turn 0 as completed. It arrives before any snapshot, so there is nothing to apply
    // it to; had it been kept, the conversation would not be published as running.
    const json finish =
        json::array({{{"op", "replace"}, {"path", {"turns", 0, "status"}}, {"value", "completed"}}});
    ASSERT_TRUE(session.client->send(stateMessage(1, patchChange(0, 1, finish))));
    ASSERT_TRUE(session.client->send(
        stateMessage(1, snapshotChange(5, conversationState(1, "active", "inProgress")))));
    EXPECT_TRUE(session.published(1, SessionPhase::running));
    EXPECT_TRUE(session.probe.waitForHealth(Health::connected));
    // A patch ahead of the first snapshot is dropped quietly and does not count as a revision gap.
    EXPECT_TRUE(session.probe.diagnostics().empty());
}

TEST(CodexRuntimeMessages, ARevisionGapSubscribesAgainThenBacksOff)
{
    Session session;
    ASSERT_TRUE(session.live(1));
    auto& client = *session.client;
    // `live` left the conversation at revision 1, so a patch from 7 to 8 has no base to build on.
    const json gap = patchChange(7, 8, json::array());

    ASSERT_TRUE(client.send(stateMessage(1, gap)));
    EXPECT_TRUE(session.probe.waitForDiagnostic(u"revisionGap"_s));
    // The first gap is met by asking the same owner again: no "following" false and no delay.
    const auto again = nextFollowing(client);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->at("params").at("following"), true);

    // Later gaps stop the follow and wait 2 s, then 4 s. For the first, 1.9 s brings nothing and
    // the last 0.1 s brings the discovery. The good snapshot in each round neither resets the
    // delay nor earns another immediate request.
    for (const double delay : {2.0, 4.0}) {
        SCOPED_TRACE(delay);
        ASSERT_TRUE(
            client.send(stateMessage(1, snapshotChange(1, conversationState(1, "active", "inProgress")))));
        ASSERT_TRUE(client.send(stateMessage(1, gap)));
        EXPECT_TRUE(stopsFollowing(client, 1));
        session.advance(delay - 0.1);
        EXPECT_FALSE(session.discovery(0.3));
        session.advance(0.1);
        const auto discovery = session.discovery();
        ASSERT_TRUE(discovery);
        // `discovery()` has already taken the message, so it is answered here directly. The
        // "following" true it leads to must be read too, or `stopsFollowing` would find it in the
        // next round.
        ASSERT_TRUE(client.send(
            CodexFakeHub::response(*discovery, {{"resultType", "success"}, {"handledByClientId", ownerID}})));
        const auto following = nextFollowing(client);
        ASSERT_TRUE(following);
        EXPECT_EQ(following->at("params").at("following"), true);
    }
}

TEST(CodexRuntimeMessages, AnUnknownStreamVersionIsRetriedAfterFiveMinutes)
{
    // One version either side of 11, so that neither an older nor a newer stream is accepted.
    for (const int version : {10, 12}) {
        SCOPED_TRACE(version);
        Session session;
        ASSERT_TRUE(session.client && answerDiscovery(*session.client, 1));
        ASSERT_TRUE(session.client->send(
            stateMessage(1, snapshotChange(1, conversationState(1, "active", "inProgress")), version)));
        EXPECT_TRUE(stopsFollowing(*session.client, 1));
        EXPECT_TRUE(session.probe.waitForHealth(Health::unsupported));
        // Five minutes are 300 s: 299.9 is still silent, and the last 0.1 brings a new discovery.
        session.advance(299.9);
        EXPECT_FALSE(session.discovery(0.3));
        session.advance(0.1);
        EXPECT_TRUE(session.discovery());
    }
}

TEST(CodexRuntimeMessages, AnEndedTurnStopsFollowingUntilReArmedOrProbed)
{
    Session session;
    ASSERT_TRUE(session.client && session.follow(1, conversationState(1, "idle", "completed")));
    auto& client = *session.client;
    EXPECT_TRUE(stopsFollowing(client, 1));
    EXPECT_TRUE(session.published(1, SessionPhase::turnEnded));
    // Heartbeats would match `discovery()` as well, so the silence shows that they ended with the
    // follow.
    session.advance(60);
    EXPECT_FALSE(session.discovery(0.3));

    // The second list re-arms the conversation. The discovery that `follow` answers next comes
    // without the clock moving.
    session.probe.observer().configure({sessionID(1)}, {sessionID(1)});
    ASSERT_TRUE(session.follow(1, conversationState(1, "idle", "completed")));
    EXPECT_TRUE(stopsFollowing(client, 1));
    // The next iteration starts the dormant probe's five minutes.
    EXPECT_FALSE(session.discovery(0.3));
    session.advance(299);
    EXPECT_FALSE(session.discovery(0.3));
    // Completes the 300 s. This discovery comes from the probe alone, with no further `configure`.
    session.advance(1);
    EXPECT_TRUE(session.discovery());
}

TEST(CodexRuntimeMessages, ASystemErrorBacksOffUnlessTheTurnFailed)
{
    {
        SCOPED_TRACE("turn still in progress");
        Session session;
        ASSERT_TRUE(session.live(1));
        // The turn is still open, so the error is taken as passing: the follow ends, but a retry
        // comes after the first backoff step of 2 s.
        ASSERT_TRUE(session.client->send(
            stateMessage(1, snapshotChange(2, conversationState(1, "systemError", "inProgress")))));
        EXPECT_TRUE(stopsFollowing(*session.client, 1));
        EXPECT_TRUE(session.probe.waitForHealth(Health::retrying));
        session.advance(1.9);
        EXPECT_FALSE(session.discovery(0.3));
        session.advance(0.1);
        EXPECT_TRUE(session.discovery());
    }
    {
        SCOPED_TRACE("failed turn");
        Session session;
        ASSERT_TRUE(session.live(1));
        // With the turn itself failed the outcome is final, so it is published as a phase and not
        // treated as a connection problem.
        ASSERT_TRUE(session.client->send(
            stateMessage(1, snapshotChange(2, conversationState(1, "systemError", "failed")))));
        EXPECT_TRUE(stopsFollowing(*session.client, 1));
        EXPECT_TRUE(session.published(1, SessionPhase::failed));
        const auto healths = session.probe.healths();
        // The history is read after the failed phase was seen, so a retry announced before it
        // would be counted.
        EXPECT_EQ(std::count(healths.cbegin(), healths.cend(), Health::retrying), 0);
        EXPECT_EQ(healths.back(), Health::connected);
    }
}

TEST(CodexRuntimeMessages, AConversationNotLoadedNeverEndsItsFollow)
{
    Session session;
    // A completed turn ends the follow when the conversation is "idle", as above. "notLoaded" must
    // not lead to the same conclusion.
    ASSERT_TRUE(session.client && session.follow(1, conversationState(1, "notLoaded", "completed")));
    session.advance(5);
    // The heartbeat comes, not a "following" false.
    const auto next = session.client->receive();
    ASSERT_TRUE(next);
    // A heartbeat uses the same method as the first discovery. What sets it apart is the target,
    // the owner already known.
    EXPECT_EQ(next->at("method"), "thread-owner-discovery");
    EXPECT_EQ(next->at("targetClientId"), ownerID);
}

TEST(CodexRuntimeMessages, SendsNoHeartbeatWhileOneIsPendingAndGivesUpAfterTenSeconds)
{
    Session session;
    ASSERT_TRUE(session.live(1));
    // The heartbeat goes out at 5 s. Those due at 10 s and 15 s are held back while it is
    // unanswered, and at 15.1 s it has waited 10.1 s, which ends the follow.
    session.advance(5);
    ASSERT_TRUE(session.discovery());
    // Two more heartbeats fall due while this one waits.
    session.advance(5);
    EXPECT_FALSE(session.discovery(0.3));
    session.advance(5);
    EXPECT_FALSE(session.discovery(0.3));
    session.advance(0.1);
    EXPECT_TRUE(stopsFollowing(*session.client, 1));
    EXPECT_TRUE(session.probe.waitForHealth(Health::retrying));
}

TEST(CodexRuntimeMessages, LosingTheOwnerRetries)
{
    {
        SCOPED_TRACE("owner disconnected");
        Session session;
        ASSERT_TRUE(session.live(1));
        // News that the owner is connected must change nothing; only the "disconnected" that
        // follows ends the follow.
        ASSERT_TRUE(session.client->send({{"type", "broadcast"},
                                          {"method", "client-status-changed"},
                                          {"params", {{"clientId", ownerID}, {"status", "connected"}}}}));
        ASSERT_TRUE(session.client->send({{"type", "broadcast"},
                                          {"method", "client-status-changed"},
                                          {"params", {{"clientId", ownerID}, {"status", "disconnected"}}}}));
        EXPECT_TRUE(session.probe.waitForHealth(Health::retrying));
        // Nobody to tell: the next message is the new discovery, 2 s on.
        session.advance(2);
        const auto next = session.client->receive();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->at("method"), "thread-owner-discovery");
        // The old owner is gone, so the new discovery is addressed to nobody in particular.
        EXPECT_FALSE(next->contains("targetClientId"));
    }
    {
        SCOPED_TRACE("owner changed");
        Session session;
        ASSERT_TRUE(session.live(1));
        session.advance(5);
        const auto heartbeat = session.discovery();
        ASSERT_TRUE(heartbeat);
        // Another client now claims the conversation in its answer to the heartbeat.
        ASSERT_TRUE(session.client->send(CodexFakeHub::response(
            *heartbeat, {{"resultType", "success"}, {"handledByClientId", otherOwnerID}})));
        // The stop goes to the former owner, since that is the one that was asked to send updates.
        EXPECT_TRUE(stopsFollowing(*session.client, 1, ownerID));
        EXPECT_TRUE(session.probe.waitForHealth(Health::retrying));
    }
}

TEST(CodexRuntimeMessages, StoppingTellsEveryOwnerThenClosesAndEmptiesTheMap)
{
    Session session(3);
    ASSERT_TRUE(session.client);
    // The three discoveries go out together.
    for (int n = 1; n <= 3; ++n) {
        // Which conversation each discovery is for doesn't matter here, as all three get the same
        // owner.
        const auto discovery = session.discovery();
        ASSERT_TRUE(discovery);
        ASSERT_TRUE(session.client->send(
            CodexFakeHub::response(*discovery, {{"resultType", "success"}, {"handledByClientId", ownerID}})));
    }
    for (int n = 1; n <= 3; ++n) {
        // Reads each "following" true now, so that only the stops are left to read after
        // `finish()`.
        ASSERT_TRUE(nextFollowing(*session.client));
        ASSERT_TRUE(session.client->send(
            stateMessage(n, snapshotChange(1, conversationState(n, "active", "inProgress")))));
    }
    // Conversation 3 was sent last and messages are read in order, so the other two have been
    // handled by then.
    ASSERT_TRUE(session.published(3, SessionPhase::running));
    session.probe.finish();
    // A set, because the order of the stops is not fixed. A conversation stopped twice would leave
    // fewer than three entries.
    std::set<std::string> stopped;
    for (int i = 0; i < 3; ++i) {
        const auto message = nextFollowing(*session.client);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->at("params").at("following"), false);
        stopped.insert(message->at("params").at("conversationId"));
    }
    EXPECT_EQ(stopped, (std::set<std::string>{threadID(1), threadID(2), threadID(3)}));
    EXPECT_TRUE(session.client->closedByPeer());
    // The last map has to be empty so that nobody goes on showing sessions that are no longer
    // watched.
    EXPECT_TRUE(session.probe.maps().back().isEmpty());
    const auto healths = session.probe.healths();
    EXPECT_EQ(std::count(healths.cbegin(), healths.cend(), Health::stopped), 1);
    EXPECT_EQ(healths.back(), Health::stopped);
}

TEST(CodexRuntimeMessages, AReconnectRequestTearsDownAndConnectsAtOnce)
{
    Session session;
    ASSERT_TRUE(session.live(1));
    // Noted before the request and compared afterwards: the new connection must come about without
    // a further wait being counted.
    const int waits = session.probe.waits;
    session.probe.observer().requestReconnect();
    EXPECT_TRUE(stopsFollowing(*session.client, 1));
    EXPECT_TRUE(session.client->closedByPeer());
    // `session.client` still holds the closed connection; this is a second one, accepted by the
    // same hub.
    const auto again = handshake(session.hub);
    EXPECT_TRUE(again);
    EXPECT_EQ(session.probe.waits, waits);
    // Nothing is followed on the new connection yet, so the running phase from the old one must
    // not linger.
    EXPECT_TRUE(session.probe.maps().back().isEmpty());
    EXPECT_TRUE(session.probe.diagnostics().empty());
}

} // namespace

} // namespace codexRuntimeMessagesTest
