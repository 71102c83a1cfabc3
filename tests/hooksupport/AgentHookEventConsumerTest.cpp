/*
 * Tests how the consumer remembers delivered events, so that an event arriving again in a later
 * drain is dropped. Envelopes pass through a real queue in a temporary directory, the consumer
 * drains it, and the tests compare the session ids or the number of what comes back. Times are
 * offsets in seconds added to a fixed epoch and handed to both sides, so the ageing of remembered
 * keys is tested without waiting. The connection record, the envelopes and the consumer must carry
 * the same generation, or the queue refuses the call.
 */
#include "hooksupport/AgentHookEventConsumer.h"

#include "hooksupport/AgentHookEventQueue.h"
#include "testsupport/HookFailure.h"
#include "testsupport/HookRoot.h"
#include "testsupport/LockHolder.h"
#include "testsupport/TemporaryDirectory.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace agentHookEventConsumerTest {

using namespace ferrolune;
using namespace ferrolune::test;

namespace {
constexpr Instant epoch = 788918400.0;

// Drains through the real queue under a temporary hook data root with Claude Code connected.
class AgentHookEventConsumerTest : public ::testing::Test
{
protected:
    AgentHookEventConsumerTest()
    {
        m_root.addProvider("claude");
        m_root.writeConnection("claude", true, firstGeneration);
    }

    // An envelope without a session gets conversation "c1", because a running event with neither
    // is invalid and could not be appended.
    AgentHookEnvelope envelope(double at, std::optional<std::string> session,
                               std::optional<std::string> source)
    {
        AgentHookEnvelope result;
        result.generation = firstGeneration;
        char receipt[37];
        // The prefix has 24 characters and the counter is padded to 12 hex digits, which with the
        // final NUL fills the 37 bytes exactly. Counting up gives every envelope its own receipt,
        // and so its own file in the queue.
        std::snprintf(receipt, sizeof receipt, "00000000-0000-4000-8000-%012X", ++m_receipts);
        result.receiptID = receipt;
        result.receivedAt = epoch + at;
        result.kind = AgentHookEventKind::running;
        result.sessionID = std::move(session);
        // Looks at result.sessionID because the parameter has just been moved from.
        result.conversationID = result.sessionID ? std::nullopt : std::optional<std::string>("c1");
        result.sourceEventID = std::move(source);
        return result;
    }

    // Appends the envelopes and drains them at `at`; the session ids of what came back.
    std::vector<std::string> drain(const std::vector<AgentHookEnvelope>& envelopes, double at)
    {
        // All items are appended at the time of the drain, whatever their own receive times are,
        // so `at` must not lie much before any of these: an envelope more than a second ahead is
        // invalid.
        for (const auto& item : envelopes)
            m_queue.append(item, epoch + at);
        std::vector<std::string> sessions;
        for (const auto& item : m_consumer.consume(m_queue, epoch + at))
            sessions.push_back(item.sessionID.value_or("-"));
        return sessions;
    }

    using Names = std::vector<std::string>;

    // The order matters: the root is built from the directory's path and the queue from the root's
    // path.
    TemporaryDirectory m_directory;
    HookRoot m_root{m_directory.path()};
    AgentHookEventQueue m_queue{m_root.path()};
    // The bound lies 1000 s back so that it filters nothing here; just the reset test moves it.
    AgentHookEventConsumer m_consumer{AgentHookProvider::claude, firstGeneration, epoch - 1000};
    unsigned m_receipts = 0;
};
} // namespace

TEST_F(AgentHookEventConsumerTest, EventSeenInAnEarlierDrainIsDroppedFor300Seconds)
{
    struct Case
    {
        double gap;
        bool deliveredAgain;
    };
    // A key is still remembered at an age of exactly 300 s and forgotten at 301 s. Each gap gets a
    // consumer of its own, since keys left from an earlier round would spoil the first drain.
    for (const Case& item : {Case{10, false}, Case{300, false}, Case{301, true}}) {
        SCOPED_TRACE(item.gap);
        AgentHookEventConsumer consumer(AgentHookProvider::claude, firstGeneration, epoch - 1000);
        m_queue.append(envelope(0, "s1", "e1"), epoch);
        EXPECT_EQ(consumer.consume(m_queue, epoch).size(), 1u);
        m_queue.append(envelope(item.gap, "s1", "e1"), epoch + item.gap);
        EXPECT_EQ(consumer.consume(m_queue, epoch + item.gap).size(), item.deliveredAgain ? 1u : 0u);
    }
}

TEST_F(AgentHookEventConsumerTest, KeyIsSessionConversationAndSourceEvent)
{
    // After this drain the keys of s1 with e1 and s2 with e9 are remembered. Next, e1 comes with
    // session s2 and then with a conversation alone; both are new, so the source event id by
    // itself is not the key.
    EXPECT_EQ(drain({envelope(0, "s1", "e1"), envelope(1, "s2", "e9")}, 1), (Names{"s1", "s2"}));
    EXPECT_EQ(drain({envelope(2, "s2", "e1"), envelope(3, std::nullopt, "e1")}, 3), (Names{"s2", "-"}));
    // Without the agent's event id nothing can be recognised again.
    EXPECT_EQ(drain({envelope(4, "s1", std::nullopt), envelope(5, "s1", std::nullopt)}, 5),
              (Names{"s1", "s1"}));
    // A repeat of the very first event, six seconds on, which is dropped.
    EXPECT_EQ(drain({envelope(6, "s1", "e1")}, 6), Names{});
}

TEST_F(AgentHookEventConsumerTest, FullMemoryDropsEventsWithASourceID)
{
    // Placing records directly is quicker than 2000 appends, each of which re-reads the queue.
    m_queue.consume(AgentHookProvider::claude, firstGeneration, epoch, epoch); // creates events/
    // Distinct sessions give 2000 distinct keys, which is as many as the consumer remembers.
    for (int index = 0; index < 2000; ++index) {
        const AgentHookEnvelope item = envelope(0, "s" + std::to_string(index), "e");
        writeFile(m_root.file("events/" + item.receiptID + ".json"), item.encode());
    }
    EXPECT_EQ(m_consumer.consume(m_queue, epoch).size(), 2000u);

    // "new" would need a key for which there is no room, so it is dropped and not delivered
    // unremembered. "plain" has no source event id, needs no key and passes.
    EXPECT_EQ(drain({envelope(10, "new", "e"), envelope(11, "plain", std::nullopt)}, 11), Names{"plain"});
    // Once the remembered keys are older than 300 s, there is room again.
    EXPECT_EQ(drain({envelope(301, "new", "e")}, 301), Names{"new"});
}

TEST_F(AgentHookEventConsumerTest, FailedDrainPassesTheFailureAndKeepsTheMemory)
{
    EXPECT_EQ(drain({envelope(0, "s1", "e1")}, 0), Names{"s1"});
    // This repeat waits in the queue while the next two drains fail.
    m_queue.append(envelope(5, "s1", "e1"), epoch + 5);
    {
        LockHolder busy(m_root.file("events/queue.lock"));
        EXPECT_EQ(failureOf([&] { m_consumer.consume(m_queue, epoch + 10); }), "busy");
    }
    m_root.writeConnection("claude", false, firstGeneration);
    EXPECT_EQ(failureOf([&] { m_consumer.consume(m_queue, epoch + 10); }), "disabled");
    m_root.writeConnection("claude", true, firstGeneration);
    // Nothing comes back because s1 with e1 is still remembered from the first drain, in spite of
    // the failures in between.
    EXPECT_EQ(drain({}, 20), Names{});
}

TEST_F(AgentHookEventConsumerTest, KeyFromALaterClockIsForgotten)
{
    EXPECT_EQ(drain({envelope(100, "s1", "e1")}, 100), Names{"s1"});
    // The clock was set back: the key's date cannot be trusted to run out.
    EXPECT_EQ(drain({envelope(50, "s1", "e1")}, 50), Names{"s1"});
}

TEST_F(AgentHookEventConsumerTest, ResetTakesANewGenerationAndForgets)
{
    EXPECT_EQ(drain({envelope(0, "s1", "e1")}, 0), Names{"s1"});
    // The connection has to change too: the queue compares the generation it is asked for with the
    // one in the connection record.
    m_root.writeConnection("claude", true, secondGeneration);
    m_consumer.reset(secondGeneration, epoch + 10);
    EXPECT_EQ(m_consumer.generation(), secondGeneration);
    EXPECT_EQ(m_consumer.notBefore(), epoch + 10);

    // Received at 9, before the new bound of 10, so it is left out although its generation is
    // right. The repeat of s1 at 11 is delivered because the reset cleared the memory.
    auto early = envelope(9, "s2", std::nullopt);
    early.generation = secondGeneration;
    auto again = envelope(11, "s1", "e1");
    again.generation = secondGeneration;
    EXPECT_EQ(drain({early, again}, 11), Names{"s1"});
}

} // namespace agentHookEventConsumerTest
