/*
 * Checks conversion between Unix time and instants counted from 2001-01-01 00:00:00 UTC
 * (1767225600 - 788918400 = 978307200), and that the clocks behave.
 */
#include "hooksupport/Instant.h"

#include <cmath>
#include <gtest/gtest.h>

namespace instantTest {

using namespace ferrolune;

TEST(Instant, ConvertsToAndFromUnixTime)
{
    // 2026-01-01 00:00:00 UTC
    EXPECT_EQ(instantFromUnix(1767225600.0), 788918400.0);
    EXPECT_EQ(unixFromInstant(788918400.0), 1767225600.0);
    EXPECT_TRUE(std::isnan(instantFromUnix(NAN)));
    EXPECT_TRUE(std::isinf(unixFromInstant(INFINITY)));
}

TEST(Instant, ClocksAdvance)
{
    const auto wall = currentInstant();
    EXPECT_GT(wall, 788918400.0);
    const auto a = monotonicSeconds();
    // Two quick readings may be equal, so only going backwards fails.
    EXPECT_GE(monotonicSeconds(), a);
}

} // namespace instantTest
