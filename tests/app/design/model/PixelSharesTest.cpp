/*
 * Checks the arithmetic that splits a row into item widths on whole pixels, against fixed widths,
 * row sums and indexes out of range.
 */
#include "app/design/PixelShares.h"

#include <gtest/gtest.h>
#include <vector>

namespace pixelSharesTest {

using namespace ferrolune;

namespace {

struct Case
{
    const char* name;
    double total;
    double spacing;
    QList<double> preferred;
    std::vector<double> widths;
};

// Widths Qt Quick's RowLayout gave items of these implicit widths, all filling the row.
TEST(PixelShares, SharesAsALayoutDoes)
{
    // In the first row 75.3 counts as 76, so 327.5 is shared over 236 and the item edges fall at
    // 0, 55.5, 57.5, 163, 165 and 331.5. Rounding the edges, not the widths, gives 56, 105 and
    // 167.
    const Case cases[] = {
        {"in proportion to the preferred widths, rounded up", 331.5, 2, {40, 75.3, 120}, {56, 105, 167}},
        {"alike, edges on whole pixels", 588, 10, {1, 1, 1}, {189, 190, 189}},
        {"alike when none has a preferred width", 500, 10, {0, 0}, {245, 245}},
        {"one item takes the whole row", 301.4, 10, {20}, {301}},
    };
    for (const Case& shared : cases) {
        SCOPED_TRACE(shared.name);
        std::vector<double> widths;
        for (int index = 0; index < shared.preferred.size(); ++index)
            widths.push_back(PixelShares::width(shared.total, shared.spacing, shared.preferred, index));
        EXPECT_EQ(widths, shared.widths);
    }
}

TEST(PixelShares, EqualWidthsFillTheRowWithTheirSpacing)
{
    for (const int count : {1, 2, 3, 4, 7}) {
        double sum = 0;
        for (int index = 0; index < count; ++index)
            sum += PixelShares::equalWidth(853.3, 12, count, index);
        // Exact comparison works because the widths are whole. Seven items have six gaps, 72 in
        // all, and must share 781.
        EXPECT_EQ(sum + 12 * (count - 1), 853) << count;
    }
}

TEST(PixelShares, AnIndexOutsideTheItemsHasNoWidth)
{
    EXPECT_EQ(PixelShares::width(300, 10, {1, 2}, -1), 0);
    EXPECT_EQ(PixelShares::width(300, 10, {1, 2}, 2), 0);
    EXPECT_EQ(PixelShares::equalWidth(300, 10, 0, 0), 0);
}

} // namespace
} // namespace pixelSharesTest
