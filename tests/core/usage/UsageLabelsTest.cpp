/*
 * Pins the text shown for a token count and the tint chosen for a usage bar, with table cases at
 * the edges of the ranges.
 */
#include "core/usage/UsageLabels.h"

#include <gtest/gtest.h>
#include <limits>

namespace ferrolune::usageLabelsTest {
namespace {

TEST(UsageLabelsTest, shortensTokenCounts)
{
    // The unit is picked before rounding, so 999'999 stays in K and prints as 1000.0. Negative
    // counts read as 0.
    const std::pair<std::int64_t, const char*> cases[] = {
        {-5, "0"},
        {0, "0"},
        {999, "999"},
        {1000, "1.0 K"},
        {1500, "1.5 K"},
        {999'999, "1000.0 K"},
        {1'000'000, "1.00 M"},
        {2'500'000, "2.50 M"},
    };
    for (const auto& [tokens, expected] : cases)
        EXPECT_EQ(UsageLabels::tokenLabel(tokens), QString::fromUtf8(expected)) << tokens;
}

TEST(UsageLabelsTest, tintsBarsByTheShareLeft)
{
    // Values are percentages used: amber starts at exactly 75, and 90 is already red. Missing and
    // non-finite values get the secondary tint.
    const std::pair<std::optional<double>, UsageBarTint> cases[] = {
        {75, UsageBarTint::amber},
        {90, UsageBarTint::red},
        {74.9, UsageBarTint::mint},
        {120, UsageBarTint::red},
        {-10, UsageBarTint::mint},
        {0, UsageBarTint::mint},
        {std::nullopt, UsageBarTint::secondary},
        {std::numeric_limits<double>::quiet_NaN(), UsageBarTint::secondary},
        {std::numeric_limits<double>::infinity(), UsageBarTint::secondary},
    };
    for (const auto& [used, expected] : cases)
        EXPECT_EQ(UsageLabels::barTint(used), expected) << (used ? *used : -1);
}

} // namespace
} // namespace ferrolune::usageLabelsTest
