/*
 * Checks how quota events become usage samples and how long these can be read. The windows of an
 * event are compared with the highest usage seen for the same window and reset, and what is left
 * is stored under an id such as "quota:claude:s1". quotaSamples() lists the stored samples and
 * usageSnapshot() converts one of them by that id. Both depend on the read time, since a sample
 * disappears by age or when its windows reset.
 */
#include "HookEvents.h"
#include "core/hooks/AgentHookObservation.h"

#include <gtest/gtest.h>

namespace agentHookObservationQuotaTest {

using namespace ferrolune;
using ferrolune::test::hookEpoch;
using ferrolune::test::HookEvent;
using ferrolune::test::hookGeneration;

namespace {
using Name = AgentHookRateWindow::Name;

// The events get their windows from window(), whose last argument is the reset in seconds after
// hookEpoch, not after the sample: 86400 in a sample at 2 reads back as hookEpoch + 86400.
HookEvent sample(double at, std::optional<std::string> session = "s1")
{
    return std::move(HookEvent(AgentHookEventKind::quota, at).session(std::move(session)));
}

class AgentHookObservationQuota : public ::testing::Test
{
protected:
    void ingest(std::vector<AgentHookEnvelope> envelopes, double at)
    {
        m_observation.ingest(envelopes, hookEpoch + at);
    }

    std::vector<AgentHookQuotaObservation> samples(double at) const
    {
        return m_observation.quotaSamples(hookEpoch + at);
    }

    AgentHookObservation m_observation{AgentHookProvider::claude, hookGeneration, hookEpoch};
};
} // namespace

// An accepted sample replaces the stored one as a whole. The list at 2 therefore holds just
// sevenDay, whose 11 passes the mark of 10, and the list at 3 just fiveHour, as that event carried
// no other window.
TEST_F(AgentHookObservationQuota, HighWaterMarkKeepsUsageFromGoingBackWithinAWindow)
{
    ingest({sample(0).window(Name::fiveHour, 40, 3600).window(Name::sevenDay, 10, 86400)}, 0);
    // Same time: not newer, ignored.
    ingest({sample(0).window(Name::fiveHour, 90, 3600)}, 1);
    ASSERT_EQ(samples(1).size(), 1u);
    EXPECT_EQ(samples(1)[0].windows[0].usedPercentage, 40);

    // Lower figure for the same reset: dropped; the other window moves on.
    ingest({sample(2).window(Name::fiveHour, 35, 3600).window(Name::sevenDay, 11, 86400)}, 2);
    EXPECT_EQ(samples(2)[0].windows,
              (std::vector<AgentHookRateWindow>{{Name::sevenDay, 11, hookEpoch + 86400}}));

    // A later reset starts a new window, even at a lower figure, and becomes the mark.
    ingest({sample(3).window(Name::fiveHour, 2, 7200)}, 3);
    EXPECT_EQ(samples(3)[0].windows,
              (std::vector<AgentHookRateWindow>{{Name::fiveHour, 2, hookEpoch + 7200}}));
    // For the reset at 7200 the mark is 2: a figure of 1 is dropped, and the 3 that follows
    // passes.
    ingest({sample(4).window(Name::fiveHour, 1, 7200)}, 4);
    EXPECT_TRUE(samples(4).empty()); // every window dropped: the sample has none left to show
    ingest({sample(5).window(Name::fiveHour, 3, 7200)}, 5);
    EXPECT_EQ(samples(5)[0].windows[0].usedPercentage, 3);
}

TEST_F(AgentHookObservationQuota, UsageSnapshotOfTheClaudeStatusLine)
{
    ingest({sample(10).window(Name::fiveHour, 42.5, 3600).window(Name::spendLimit, 250000, 86400)}, 10);

    const auto snapshot = m_observation.usageSnapshot("quota:claude:s1", hookEpoch + 11);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->provider, AgentProvider::claude);
    EXPECT_FALSE(snapshot->accountLabel.isEmpty());
    ASSERT_EQ(snapshot->windows.size(), 2u);
    EXPECT_EQ(snapshot->windows[0].id, QStringLiteral("claude-hook-fiveHour"));
    EXPECT_EQ(snapshot->windows[0].usedPercent, 42.5);
    EXPECT_EQ(snapshot->windows[0].resetsAt, hookEpoch + 3600);
    EXPECT_FALSE(snapshot->windows[0].remainingAmount);
    EXPECT_EQ(snapshot->windows[1].id, QStringLiteral("claude-hook-spendLimit"));
    // Labels are checked for being present and distinct, so their wording can change without
    // breaking the test.
    EXPECT_NE(snapshot->windows[0].label, snapshot->windows[1].label);
    EXPECT_FALSE(snapshot->dailyTokens);
    EXPECT_TRUE(snapshot->dailyHistory.empty());
    // The time of the sample, not of the read at 11.
    EXPECT_EQ(snapshot->updatedAt, hookEpoch + 10);
    EXPECT_FALSE(snapshot->isDemo);

    EXPECT_FALSE(m_observation.usageSnapshot("quota:claude:other", hookEpoch + 11));
}

// Two limits apply. A window is gone at the very second of its reset, here 100 for s2. By age a
// sample is listed up to and including 300 seconds and gone at 301, long before the reset of s1 at
// 3600.
TEST_F(AgentHookObservationQuota, OldOrResetSamplesAreNotListed)
{
    ingest({sample(0).window(Name::fiveHour, 40, 3600), sample(0, "s2").window(Name::fiveHour, 40, 100)}, 0);
    EXPECT_EQ(samples(100).size(), 1u); // s2's only window reset at 100
    EXPECT_FALSE(m_observation.usageSnapshot("quota:claude:s2", hookEpoch + 100));
    EXPECT_EQ(samples(300).size(), 1u);
    EXPECT_TRUE(samples(301).empty());
    EXPECT_FALSE(m_observation.usageSnapshot("quota:claude:s1", hookEpoch + 301));
}

TEST_F(AgentHookObservationQuota, SampleWithoutSessionIsUnattributed)
{
    ingest({sample(0, std::nullopt).window(Name::fiveHour, 40, 3600)}, 0);
    ASSERT_EQ(samples(0).size(), 1u);
    EXPECT_EQ(samples(0)[0].id, "quota:claude:unattributed");
    EXPECT_TRUE(samples(0)[0].isUnattributed());
    EXPECT_EQ(samples(0)[0].generation, hookGeneration);
}

// The last sample comes 301 seconds after the end, past the block. Its 10 is below the earlier 40
// for the same reset, so it would be dropped if the mark had survived.
TEST_F(AgentHookObservationQuota, SessionEndDropsItsSampleAndBlocksNewOnes)
{
    ingest({sample(0).window(Name::fiveHour, 40, 3600)}, 0);
    ingest({HookEvent(AgentHookEventKind::sessionEnded, 1)}, 1);
    EXPECT_TRUE(samples(1).empty());
    ingest({sample(2).window(Name::fiveHour, 10, 3600)}, 2);
    EXPECT_TRUE(samples(2).empty());
    // Its high-water mark went with it: after the block, a lower figure counts again.
    ingest({sample(302).window(Name::fiveHour, 10, 3600)}, 302);
    ASSERT_EQ(samples(302).size(), 1u);
    EXPECT_EQ(samples(302)[0].windows[0].usedPercentage, 10);
}

// The sample of s256 is the last of 257, so it finds the store full. It is refused and no stored
// sample is evicted for it.
TEST_F(AgentHookObservationQuota, At256SamplesNewKeysAreRefused)
{
    std::vector<AgentHookEnvelope> batch;
    for (int index = 0; index < 257; ++index)
        batch.push_back(sample(0, "s" + std::to_string(index)).window(Name::fiveHour, 1, 3600));
    ingest(batch, 0);
    const auto listed = samples(0);
    EXPECT_EQ(listed.size(), 256u);
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(),
                             [](const auto& quota) { return quota.id == "quota:claude:s256"; }));
    // A stored key still takes newer samples.
    ingest({sample(1, "s0").window(Name::fiveHour, 5, 3600)}, 1);
    EXPECT_EQ(m_observation.usageSnapshot("quota:claude:s0", hookEpoch + 1)->windows[0].usedPercent, 5);
}

// Does not use the fixture, whose observation is bound to Claude.
TEST(AgentHookObservationQuotaProviders, OnlyClaudeKeepsQuota)
{
    AgentHookObservation cursor(AgentHookProvider::cursor, hookGeneration, hookEpoch);
    EXPECT_FALSE(cursor.usageSnapshot("quota:cursor:s1", hookEpoch));
}

} // namespace agentHookObservationQuotaTest
