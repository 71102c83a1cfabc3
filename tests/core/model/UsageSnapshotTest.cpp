/*
 * Checks that a usage snapshot keeps its contents through JSON, which fields its document may
 * lack, and how snapshots compare. One sample with its optional history filled in serves as the
 * base: it is encoded and decoded whole, then altered one field at a time by the parameterized
 * test. The final test covers the daily token total.
 */
#include "core/model/UsageSnapshot.h"

#include "tests/core/json/FieldChange.h"
#include "tests/core/json/QStringPrinter.h"

#include <gtest/gtest.h>

namespace usageSnapshotTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

UsageSnapshot sampleSnapshot()
{
    // Includes a zero day, an absent optional and an update time with a fraction, so that a round
    // trip which drops zeros or cuts times to whole seconds would show.
    UsageSnapshot snapshot{
        AgentProvider::kimiCode,
        u"me@example.com"_s,
        {QuotaWindow{u"kimi-5h"_s, u"5 小时"_s, 12.5, 786001000, std::nullopt, std::nullopt, std::nullopt}},
        4200,
        {100, 0, 3000},
        786000000.75,
        false,
        std::nullopt,
    };
    snapshot.tokenHistory =
        TokenUsageHistory{{DailyTokenUsage{785980800, 100, 40, 30}}, 786000000, true, true, 3, 10, false};
    return snapshot;
}

TEST(UsageSnapshotTest, SurvivesJson)
{
    const UsageSnapshot snapshot = sampleSnapshot();
    EXPECT_EQ(decodeJsonText<UsageSnapshot>(dumpJson(encodeJson(snapshot))), snapshot);
    // The id comes from the provider; the account name in the sample is not part of it.
    EXPECT_EQ(snapshot.id(), u"kimi-code"_s);
}

class UsageSnapshotDocumentTest : public testing::TestWithParam<FieldChange>
{};

TEST_P(UsageSnapshotDocumentTest, FollowsTheCodingRules)
{
    expectDecoding<UsageSnapshot>(encodeJson(sampleSnapshot()), GetParam());
}

// A document may lack tokenHistory and dailyTokens but not dailyHistory, though an empty list will
// do. Token counts must be whole, so 2.5 is refused even inside a list. The first two histories
// differ only in cacheUnavailable, which shows that it is required; the third has a day without
// its cached count.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageSnapshotDocumentTest,
    testing::Values(FieldChange{"tokenHistory", nullptr, true}, FieldChange{"dailyTokens", nullptr, true},
                    FieldChange{"dailyTokens", "2.5", false}, FieldChange{"dailyHistory", nullptr, false},
                    FieldChange{"dailyHistory", "[1, 2.5]", false}, FieldChange{"dailyHistory", "[]", true},
                    FieldChange{"windows", "[{\"id\":\"w\"}]", false},
                    FieldChange{"tokenHistory",
                                R"({"days":[],"updatedAt":1,"isScanning":false,"isPartial":false,
                                                     "filesCompleted":0,"filesTotal":0,"cacheUnavailable":false})",
                                true},
                    FieldChange{"tokenHistory",
                                R"({"days":[],"updatedAt":1,"isScanning":false,"isPartial":false,
                                                     "filesCompleted":0,"filesTotal":0})",
                                false},
                    FieldChange{"tokenHistory", R"({"days":[{"date":1,"inputTokens":1,"outputTokens":2}],
                                                     "updatedAt":1,"isScanning":false,"isPartial":false,
                                                     "filesCompleted":0,"filesTotal":0,"cacheUnavailable":false})",
                                false}));

TEST(UsageSnapshotTest, EqualityComparesEveryField)
{
    const UsageSnapshot snapshot = sampleSnapshot();
    UsageSnapshot later = snapshot;
    // A later reading is a different value but keeps its id, so id() can match successive
    // snapshots of one provider.
    later.updatedAt += 1;
    EXPECT_NE(later, snapshot);
    EXPECT_EQ(later.id(), snapshot.id());
    // Floating-point fields compare numerically: NaN equals nothing.
    UsageSnapshot first = sampleSnapshot();
    UsageSnapshot second = sampleSnapshot();
    // Both sides get the same NaN and agree in all else, so a snapshot holding one does not even
    // equal its own copy. Code that looks for changes with == will see one each time.
    first.windows[0].usedPercent = second.windows[0].usedPercent = std::nan("");
    EXPECT_NE(first, second);
}

TEST(DailyTokenUsageTest, TotalLeavesCachedInputOut)
{
    // 100 input and 40 output give 140; the 30 cached tokens are not added.
    EXPECT_EQ((DailyTokenUsage{0, 100, 40, 30}.totalTokens()), 140);
}

} // namespace

} // namespace usageSnapshotTest
