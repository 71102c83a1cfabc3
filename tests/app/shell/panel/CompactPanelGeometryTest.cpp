/*
 * Checks the compact panel's placement as plain arithmetic on rectangles, without opening a
 * window. A table of named cases covers the frame in each phase, and two further tests cover the
 * measures it starts from and the strip's hover area.
 */
#include "app/shell/CompactPanelGeometry.h"

#include "app/store/LuneUIConfiguration.h"

#include <gtest/gtest.h>

namespace ferrolune::compactPanelGeometryTest {
namespace {

using Phase = LuneCompactPhase;
using Heights = CompactPanelGeometry::Heights;

struct Case
{
    const char* name;
    Phase phase;
    QRectF screen;
    double topInset;
    // The opened panel's height comes first, then the preview's: `{440, 300}` gives a preview 300
    // high, `{440, 170}` an opened panel 440 high.
    Heights preferred;
    QRectF expected;
};

class FrameTable : public ::testing::TestWithParam<Case>
{};

// The camera width is 180 in every case. Centring gives the left edge: (1920 - 472) / 2 = 724.
TEST_P(FrameTable, HangsCentredFromTheTopEdge)
{
    const Case& c = GetParam();
    EXPECT_EQ(
        CompactPanelGeometry::frame(c.phase, c.screen, 180, c.topInset, LuneUIConfiguration{}, c.preferred),
        c.expected);
}

const QRectF wide(0, 0, 1920, 1080);

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTable,
    ::testing::Values(
        // 180 + 292 wide, max(28 + 6, 36) high.
        Case{"ResidentStrip", Phase::Resident, wide, 28, {}, {724, 0, 472, 36}},
        Case{"ResidentOnASecondScreen", Phase::Resident, {1920, 0, 1280, 1024}, 28, {}, {2324, 0, 472, 36}},
        Case{"PreviewTallerThanReported", Phase::Preview, wide, 38, {440, 120}, {600, 0, 720, 180}},
        Case{"PreviewAsReported", Phase::Preview, wide, 28, {440, 300}, {600, 0, 720, 300}},
        Case{"ExpandedCappedByTheScreen",
             Phase::Expanded,
             {0, 0, 1280, 800},
             28,
             {900, 170},
             {260, 0, 760, 752}},
        Case{"ExpandedAtLeast160", Phase::Expanded, {0, 0, 1280, 800}, 28, {100, 170}, {260, 0, 760, 160}},
        Case{"NarrowScreenLeaves24", Phase::Expanded, {0, 0, 600, 800}, 28, {440, 170}, {12, 0, 576, 440}},
        Case{"NeverNarrowerThan220", Phase::Expanded, {0, 0, 200, 800}, 28, {440, 170}, {-10, 0, 220, 440}}),
    [](const auto& test) { return std::string(test.param.name); });

// The width is what the two side areas leave: 1512 - 664 - 664 = 184. On 1400 that would be 72,
// which is raised to 160; with an area unknown it is 180.
TEST(CompactPanelGeometry, CameraWidthFromTheAreasBesideTheHousing)
{
    EXPECT_EQ(CompactPanelGeometry::cameraWidth(1512, 664, 664), 184);
    EXPECT_EQ(CompactPanelGeometry::cameraWidth(1400, 664, 664), 160);
    EXPECT_EQ(CompactPanelGeometry::cameraWidth(1512, std::nullopt, 664), 180);
    EXPECT_EQ(CompactPanelGeometry::cameraWidth(1920, std::nullopt, std::nullopt), 180);
    EXPECT_EQ(CompactPanelGeometry::topInset(0), 28);
    EXPECT_EQ(CompactPanelGeometry::topInset(38), 38);
}

// Wider than its screen, the strip keeps its 180 + 292 = 472 and overhangs both sides: (300 - 472)
// / 2 = -86.
TEST(CompactPanelGeometry, HotZoneIsTheUnclampedStrip)
{
    EXPECT_EQ(CompactPanelGeometry::hotZone({0, 0, 300, 800}, 180, 28, 292), QRectF(-86, 0, 472, 36));
}

} // namespace
} // namespace ferrolune::compactPanelGeometryTest
