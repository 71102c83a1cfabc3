/*
 * Checks how usage points map to a chart's pixels: days to evenly spaced slots across the width,
 * token counts to heights measured down from the top, and a maximum to axis ticks.
 */
#include "core/usage/UsageChartGeometry.h"

#include <gtest/gtest.h>

namespace ferrolune::usageChartGeometryTest {
namespace {

constexpr double day = 86400;

QList<UsageHistoryPoint> week()
{
    QList<UsageHistoryPoint> points;
    for (int index = 0; index < 7; ++index)
        points.append({index * day, AgentProvider::codex, 100 * index});
    return points;
}

TEST(UsageChartGeometryTest, PlacesDaysInSlotsAndTokensUpFromZero)
{
    const UsageChartGeometry geometry(week(), 1000, 700, 200);
    EXPECT_EQ(geometry.days().size(), 7);
    // Seven days across 700 give slots of 100 with points at their centres, so day 0 is at 50. Y
    // is 0 at the top, and 2000 is held there although the maximum is 1000.
    EXPECT_DOUBLE_EQ(geometry.x(0), 50);
    EXPECT_DOUBLE_EQ(geometry.x(6 * day), 650);
    EXPECT_DOUBLE_EQ(geometry.slotWidth(), 100);
    EXPECT_DOUBLE_EQ(geometry.y(0), 200);
    EXPECT_DOUBLE_EQ(geometry.y(500), 100);
    EXPECT_DOUBLE_EQ(geometry.y(2000), 0);
    // One day alone sits in the middle.
    const UsageChartGeometry single({{3 * day, AgentProvider::codex, 5}}, 5.8, 300, 100);
    EXPECT_DOUBLE_EQ(single.x(3 * day), 150);
}

TEST(UsageChartGeometryTest, RoundTicksUpToTheMaximum)
{
    // The last tick stays at or below the maximum: 2900 steps by 1000 and stops at 2000.
    const std::pair<double, QList<double>> cases[] = {
        {2900, {0, 1000, 2000}},
        {1.16, {0, 0.5, 1}},
        {116'000, {0, 50'000, 100'000}},
        {800, {0, 200, 400, 600, 800}},
    };
    for (const auto& [maximum, expected] : cases)
        EXPECT_EQ(UsageChartGeometry({}, maximum, 100, 100).ticks(), expected) << maximum;
}

TEST(UsageChartGeometryTest, NothingToHoverWithoutPoints)
{
    EXPECT_FALSE(UsageChartGeometry({}, 1.16, 700, 200).nearestDate(100, 100));
}

} // namespace
} // namespace ferrolune::usageChartGeometryTest
