/*
 * Feeds hand-built envelopes into an AgentHookObservation at chosen times and checks which of them
 * count, which changes ingest() returns and what the read methods list afterwards. Times are plain
 * seconds added to hookEpoch, for ingestions as well as reads. The steps of a test share one
 * observation, so their order and rising times matter: an ingestion dated before an earlier one
 * clears the state, which one test does on purpose. Tests that need another provider, another
 * generation or a new start per case build their own observation.
 */
#include "HookEvents.h"
#include "core/hooks/AgentHookObservation.h"
#include "hooksupport/AgentHookLimits.h"

#include <gtest/gtest.h>

namespace agentHookObservationIngestTest {

using namespace ferrolune;
using ferrolune::test::hookEpoch;
using ferrolune::test::HookEvent;
using ferrolune::test::hookGeneration;

namespace {
using Kind = AgentHookEventKind;
using Doubt = AgentHookObservationUncertainty;

class AgentHookObservationIngest : public ::testing::Test
{
protected:
    std::vector<AgentHookStateChange> ingest(std::vector<AgentHookEnvelope> envelopes, double at)
    {
        return m_observation.ingest(envelopes, hookEpoch + at);
    }

    std::vector<std::string> sessionIDs(double at) const
    {
        std::vector<std::string> ids;
        for (const auto& observation : m_observation.observations(hookEpoch + at))
            ids.push_back(observation.id);
        return ids;
    }

    // Returns a copy, or nullopt when the session is not listed at that time. Callers that go
    // straight through -> rely on the session being there.
    std::optional<AgentHookSessionObservation> session(const std::string& id, double at) const
    {
        for (const auto& observation : m_observation.observations(hookEpoch + at)) {
            if (observation.id == id)
                return observation;
        }
        return std::nullopt;
    }

    // GoogleTest builds a new fixture for each test, so no sessions or receipts carry over. The
    // last argument is the initial notBefore: an envelope received before hookEpoch is refused.
    AgentHookObservation m_observation{AgentHookProvider::claude, hookGeneration, hookEpoch};
};

HookEvent running(const std::string& session, const std::string& turn, double at)
{
    return std::move(HookEvent(Kind::running, at).session(session).turn(turn));
}

HookEvent ended(const std::string& session, const std::string& turn, double at)
{
    return std::move(HookEvent(Kind::turnEnded, at).session(session).turn(turn));
}
} // namespace

// A session start gives no evidence of a run, so the session is listed with an unknown phase. It
// expires 300 seconds after the event: 10 + 300 = 310.
TEST_F(AgentHookObservationIngest, FirstSessionStartReportsOneDoubtfulChange)
{
    const auto changes = ingest({HookEvent(Kind::sessionStarted, 10)}, 10);

    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].sessionID, "claude:s1");
    EXPECT_FALSE(changes[0].removed);
    ASSERT_TRUE(changes[0].observation);
    EXPECT_EQ(changes[0].observation->phase, SessionPhase::unknown);
    EXPECT_EQ(changes[0].observation->uncertainty, Doubt::noRunSignal);
    EXPECT_FALSE(changes[0].observation->sourceTurnID);
    EXPECT_EQ(changes[0].observation->expiresAt, hookEpoch + 310);
}

// The session start at 5 leaves the running turn t1 and its expiry at 120 as they were. ingest()
// reports observations that differ, not envelopes that were accepted, so the list is empty.
TEST_F(AgentHookObservationIngest, UnchangedObservationReportsNoChange)
{
    ingest({running("s1", "t1", 0)}, 0);
    EXPECT_TRUE(ingest({HookEvent(Kind::sessionStarted, 5)}, 5).empty());
}

// As many as the queue holds live records.
TEST_F(AgentHookObservationIngest, OnlyTheFirstEnvelopesOfABatchCount)
{
    std::vector<AgentHookEnvelope> batch(AgentHookLimits::eventCount, HookEvent(Kind::sessionStarted, 0));
    // The vector constructor copies one envelope together with its receipt id. Each copy needs its
    // own id, or it would be a duplicate of the first.
    for (auto& envelope : batch)
        envelope.receiptID = test::nextReceiptID();
    // Held in a variable so that both ingestions carry the same receipt: had the first one
    // remembered it, the second would be skipped as a duplicate.
    const AgentHookEnvelope surplus = HookEvent(Kind::sessionStarted, 0).session("s2");
    batch.push_back(surplus);

    ingest(batch, 0);
    EXPECT_EQ(sessionIDs(0), std::vector<std::string>{"claude:s1"});
    // The surplus envelope was not remembered either.
    ingest({surplus}, 0);
    EXPECT_EQ(sessionIDs(0), (std::vector<std::string>{"claude:s1", "claude:s2"}));
}

// Either identity makes a duplicate: the receipt id, or the source id within one session. The
// repeats are ends, so one that got through would replace the running state.
TEST_F(AgentHookObservationIngest, DuplicatesAreSkipped)
{
    const AgentHookEnvelope first = running("s1", "t1", 0);
    AgentHookEnvelope sameReceipt = ended("s1", "t1", 1);
    sameReceipt.receiptID = first.receiptID;
    ingest({first, sameReceipt}, 1);
    EXPECT_EQ(session("claude:s1", 1)->phase, SessionPhase::running);

    ingest({running("s2", "t1", 2).source("e1"), ended("s2", "t1", 3).source("e1")}, 3);
    EXPECT_EQ(session("claude:s2", 3)->phase, SessionPhase::running);

    // The same agent event id in another session is another event.
    ingest({running("s3", "t1", 4).source("e1")}, 4);
    EXPECT_EQ(session("claude:s3", 4)->phase, SessionPhase::running);

    // A duplicate is known for as long as the queue would still deliver it.
    const double lastValid = AgentHookLimits::eventLifetime;
    const AgentHookEnvelope early = running("s4", "t1", 5).source("e2");
    ingest({early}, 5);
    AgentHookEnvelope lateReceipt = ended("s4", "t1", 5);
    lateReceipt.receiptID = early.receiptID;
    // The envelope is still valid at the last second of its lifetime, so the refusal below comes
    // from the remembered ids and not from its age.
    ASSERT_TRUE(lateReceipt.isValid(hookEpoch + 5 + lastValid, hookEpoch));
    ingest({lateReceipt, ended("s4", "t1", 5).source("e2")}, 5 + lastValid);
    // Checks the last kind and not the phase, because an expired phase reads unknown whichever
    // event came last, while the last kind is kept.
    EXPECT_EQ(session("claude:s4", 5 + lastValid)->lastEventKind, Kind::running);
}

TEST_F(AgentHookObservationIngest, ForeignOrInvalidEnvelopesAreSkippedAndNotRemembered)
{
    const AgentHookEnvelope good = running("s1", "t1", 10);
    const std::vector<std::pair<std::string, AgentHookEnvelope>> cases{
        {"other generation",
         [&] {
             auto e = good;
             e.generation = "9B2F1C6E-0D4A-4E8B-8C3F-2A1B0C9D8E7F";
             return e;
         }()},
        {"other provider",
         [&] {
             auto e = good;
             e.provider = AgentHookProvider::qwen;
             return e;
         }()},
        {"received before notBefore",
         [&] {
             auto e = good;
             e.receivedAt = hookEpoch - 1;
             return e;
         }()},
        {"received after now",
         [&] {
             // Ten seconds ahead of the ingestion at 10. A lead of one second is accepted, as
             // CompletionIsRememberedUntilFailureOrExpiry shows.
             auto e = good;
             e.receivedAt = hookEpoch + 20;
             return e;
         }()},
        {"invalid session id",
         [&] {
             auto e = good;
             e.sessionID = "a/b";
             return e;
         }()},
    };
    for (const auto& [name, envelope] : cases) {
        SCOPED_TRACE(name);
        // The cases are copies of one envelope and share its receipt, so with a common observation
        // the first sound envelope would make the later ones duplicates.
        AgentHookObservation observation(AgentHookProvider::claude, hookGeneration, hookEpoch);
        EXPECT_TRUE(observation.ingest({envelope}, hookEpoch + 10).empty());
        // Its receipt was not remembered: the sound envelope with that receipt still counts.
        AgentHookEnvelope sound = good;
        sound.receiptID = envelope.receiptID;
        EXPECT_EQ(observation.ingest({sound}, hookEpoch + 10).size(), 1u);
    }
}

// The events carry a turn id, so a missing turn identity cannot be what keeps them out.
TEST_F(AgentHookObservationIngest, KindsAProviderNeverSendsAreSkipped)
{
    const std::vector<std::pair<AgentHookProvider, Kind>> cases{
        {AgentHookProvider::kimi, Kind::waitingForInput},
        {AgentHookProvider::claude, Kind::aborted},
        {AgentHookProvider::cursor, Kind::running},
        {AgentHookProvider::qoder, Kind::waitingForPermission},
        {AgentHookProvider::codebuddy, Kind::sessionStarted},
    };
    for (const auto& [provider, kind] : cases) {
        SCOPED_TRACE(std::string(rawValue(provider)) + " " + std::string(rawValue(kind)));
        AgentHookObservation observation(provider, hookGeneration, hookEpoch);
        EXPECT_TRUE(observation.ingest({HookEvent(kind, 0, provider).turn("t1")}, hookEpoch).empty());
        EXPECT_TRUE(observation.observations(hookEpoch).empty());
    }
    AgentHookObservation qwen(AgentHookProvider::qwen, hookGeneration, hookEpoch);
    AgentHookEnvelope quota = HookEvent(Kind::quota, 0, AgentHookProvider::qwen);
    qwen.ingest({quota}, hookEpoch);
    EXPECT_TRUE(qwen.quotaSamples(hookEpoch).empty());
}

// Fills the memory to exactly maximumRememberedEvents. When full it refuses new events and keeps
// the old receipts; dropping one would let its event count twice.
TEST_F(AgentHookObservationIngest, FullReceiptMemoryRefusesUntilPruned)
{
    constexpr auto batchSize = static_cast<int>(AgentHookLimits::eventCount);
    constexpr auto memory = static_cast<int>(AgentHookObservation::maximumRememberedEvents);
    // Batches hold at most eventCount envelopes, because the surplus of a larger batch is ignored.
    // The second bound of the inner loop cuts the last batch short when the memory is not a
    // multiple of the batch size. Names repeat after 200 sessions, below the limit of 256, so
    // "late" is refused for the receipts and not for the number of sessions.
    for (int batch = 0; batch * batchSize < memory; ++batch) {
        std::vector<AgentHookEnvelope> envelopes;
        for (int index = 0; index < batchSize && batch * batchSize + index < memory; ++index)
            envelopes.push_back(
                HookEvent(Kind::sessionStarted, 0).session("s" + std::to_string(index % 200)));
        ingest(envelopes, 0);
    }
    const AgentHookEnvelope late = HookEvent(Kind::sessionStarted, 100).session("late");
    ingest({late}, 100);
    EXPECT_FALSE(session("claude:late", 100));

    const double pruned = AgentHookLimits::eventLifetime + 1;
    AgentHookEnvelope again = HookEvent(Kind::sessionStarted, pruned).session("late");
    ingest({again}, pruned);
    EXPECT_TRUE(session("claude:late", pruned));
}

// As long as an event of it could still arrive.
TEST_F(AgentHookObservationIngest, EndedSessionKeyIsBlockedAsLongAsAnEventLives)
{
    // The block is inclusive: after the end at 0, an event at exactly `lifetime` is refused and
    // one at `lifetime` + 1 opens the session.
    const double lifetime = AgentHookLimits::eventLifetime;
    // An end for a session never seen reports nothing but still closes its key.
    EXPECT_TRUE(ingest({HookEvent(Kind::sessionEnded, 0)}, 0).empty());
    ingest({running("s1", "t1", lifetime)}, lifetime);
    EXPECT_TRUE(sessionIDs(lifetime).empty());
    ingest({running("s1", "t2", lifetime + 1)}, lifetime + 1);
    EXPECT_EQ(sessionIDs(lifetime + 1), std::vector<std::string>{"claude:s1"});

    const auto changes = ingest({HookEvent(Kind::sessionEnded, lifetime + 2)}, lifetime + 2);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (AgentHookStateChange{"claude:s1", std::nullopt, true}));
    EXPECT_TRUE(sessionIDs(lifetime + 2).empty());
}

// A new key is refused while 256 are held, and no older session is evicted for it. The steps lie
// within 3 seconds, so idle pruning cannot free a slot; the end of s0 does.
TEST_F(AgentHookObservationIngest, The257thSessionIsSkippedUntilOneEnds)
{
    for (int index = 0; index < 256; ++index)
        ingest({HookEvent(Kind::sessionStarted, 0).session("s" + std::to_string(index))}, 0);
    EXPECT_TRUE(ingest({HookEvent(Kind::sessionStarted, 1).session("extra")}, 1).empty());
    EXPECT_EQ(sessionIDs(1).size(), 256u);

    ingest({HookEvent(Kind::sessionEnded, 2).session("s0")}, 2);
    EXPECT_EQ(ingest({HookEvent(Kind::sessionStarted, 3).session("extra")}, 3).size(), 1u);
    EXPECT_TRUE(session("claude:extra", 3));
}

// The hour is inclusive: at 3601 s1 has been idle for 3601 seconds and goes, while s2 has been
// idle for 3600 and stays. An empty batch is enough to run the pruning.
TEST_F(AgentHookObservationIngest, IdleSessionIsPrunedSilentlyAfterAnHour)
{
    ingest({running("s1", "t1", 0)}, 0);
    ingest({running("s2", "t1", 1)}, 1);
    EXPECT_TRUE(ingest({}, 3601).empty());
    EXPECT_EQ(sessionIDs(3601), std::vector<std::string>{"claude:s2"});

    // Its next event opens a fresh session.
    ingest({HookEvent(Kind::sessionStarted, 3602)}, 3602);
    EXPECT_EQ(session("claude:s1", 3602)->uncertainty, Doubt::noRunSignal);
}

// A read at 999, before the last ingestion, lists nothing. The ingestion at 500 drops s1 and makes
// 500 the new notBefore, so s2, received at 450, is refused and s3, received at exactly 500,
// counts.
TEST_F(AgentHookObservationIngest, ClockGoingBackClearsTheStateAndMovesNotBefore)
{
    ingest({running("s1", "t1", 1000)}, 1000);
    EXPECT_TRUE(m_observation.observations(hookEpoch + 999).empty());

    ingest({running("s2", "t1", 450), running("s3", "t1", 500)}, 500);
    EXPECT_EQ(m_observation.notBefore(), hookEpoch + 500);
    EXPECT_EQ(sessionIDs(500), std::vector<std::string>{"claude:s3"});
}

TEST_F(AgentHookObservationIngest, DisconnectEmptiesEveryRead)
{
    ingest({running("s1", "t1", 0), ended("s1", "t1", 1)}, 1);
    ASSERT_EQ(m_observation.completionObservations(hookEpoch + 1).size(), 1u);

    m_observation.disconnect(hookEpoch + 2);
    EXPECT_FALSE(m_observation.enabled());
    EXPECT_TRUE(m_observation.observations(hookEpoch + 2).empty());
    EXPECT_TRUE(m_observation.completionObservations(hookEpoch + 2).empty());
    EXPECT_TRUE(ingest({running("s2", "t1", 3)}, 3).empty());

    m_observation.reset(hookGeneration, hookEpoch + 4);
    EXPECT_EQ(ingest({running("s2", "t1", 4)}, 4).size(), 1u);
}

// Observation and envelope carry the same generation, so the refusal comes from the form of the
// string and not from a mismatch.
TEST_F(AgentHookObservationIngest, InvalidGenerationIngestsNothing)
{
    AgentHookObservation observation(AgentHookProvider::claude, "not-a-uuid", hookEpoch);
    AgentHookEnvelope envelope = HookEvent(Kind::sessionStarted, 0).generation("not-a-uuid");
    EXPECT_TRUE(observation.ingest({envelope}, hookEpoch).empty());
}

TEST_F(AgentHookObservationIngest, CompletionIsRememberedUntilFailureOrExpiry)
{
    // The relay's clock is a second ahead of ours: the end, received at 10, is folded in at 9.
    ingest({running("s1", "t1", 0), ended("s1", "t1", 10)}, 9);
    const auto completions = m_observation.completionObservations(hookEpoch + 10);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].sourceTurnID, "t1");
    EXPECT_TRUE(completions[0].occurrenceID);
    // Its window is the observation's own: from when it was received until its expiry. Every
    // read comes after the ingestion, so none is refused for the clock.
    for (const auto& [at, count] : {std::pair{9.0, 0u}, {9.5, 0u}, {10.0, 1u}, {309.5, 1u}, {310.0, 0u}})
        EXPECT_EQ(m_observation.completionObservations(hookEpoch + at).size(), count) << "read at " << at;

    // Reads do not move the clock on: after the read at 310, this ingestion at 11 still finds the
    // earlier state. The failure contradicts the end already held for t1, so the completion is
    // withdrawn.
    ingest({HookEvent(Kind::failed, 11).turn("t1")}, 11);
    EXPECT_TRUE(m_observation.completionObservations(hookEpoch + 11).empty());
    EXPECT_EQ(session("claude:s1", 11)->uncertainty, Doubt::ambiguousTurnOrder);
}

TEST_F(AgentHookObservationIngest, InterruptedTurnStopsBlockingNotificationsAfter300Seconds)
{
    // The user interrupts t1: Claude Code sends no end for it, only the next prompt.
    ingest({running("s1", "t1", 0)}, 0);
    // From here t1 counts as foreign, and the 300 seconds start: 10 + 300 = 310. At 310 the doubt
    // still stands; at 311 it is gone.
    ingest({running("s1", "t2", 10)}, 10);
    ingest({ended("s1", "t2", 20)}, 20);
    EXPECT_EQ(session("claude:s1", 20)->uncertainty, Doubt::ambiguousTurnOrder);
    EXPECT_TRUE(m_observation.completionObservations(hookEpoch + 20).empty());

    ingest({}, 310);
    EXPECT_EQ(session("claude:s1", 310)->uncertainty, Doubt::ambiguousTurnOrder);

    // A straggler of the resolved turn is swallowed like the late end of any retired turn.
    ingest({HookEvent(Kind::waitingForInput, 311).turn("t1")}, 311);
    // Taken for an unknown turn, the straggler would have brought the doubt back. The end of t2
    // stays current until 320.
    EXPECT_FALSE(session("claude:s1", 311)->uncertainty);

    ingest({running("s1", "t3", 311)}, 311);
    const auto current = session("claude:s1", 311);
    EXPECT_EQ(current->phase, SessionPhase::running);
    EXPECT_FALSE(current->uncertainty);

    // The next turn ends reliably and can be notified again.
    const auto changes = ingest({ended("s1", "t3", 320)}, 320);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].observation->supportsReliableNotification);
    ASSERT_EQ(m_observation.completionObservations(hookEpoch + 320).size(), 1u);
    EXPECT_EQ(m_observation.completionObservations(hookEpoch + 320)[0].sourceTurnID, "t3");
}

// Sessions a and b share dir-1, but one runs while the other has ended, so no single phase holds.
// dir-2 has one session and takes its phase.
TEST_F(AgentHookObservationIngest, AliasesWithConflictingPhasesReadUnknown)
{
    ingest({running("a", "t1", 0), running("b", "t1", 0), ended("b", "t1", 1), running("c", "t1", 1)}, 1);
    const auto phases = m_observation.phasesForVerifiedDirectoryAliases(
        {{"claude:a", "dir-1"}, {"claude:b", "dir-1"}, {"claude:c", "dir-2"}}, hookEpoch + 1);
    EXPECT_EQ(phases, (std::map<std::string, SessionPhase>{{"dir-1", SessionPhase::unknown},
                                                           {"dir-2", SessionPhase::running}}));
}

} // namespace agentHookObservationIngestTest
