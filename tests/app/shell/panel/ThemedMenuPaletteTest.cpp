/*
 * Checks menu colours by measuring them instead of comparing them with fixed values. The colours
 * that ThemedMenuPalette::make returns for a table row are reduced to relative luminance, then
 * paired into contrast ratios that must clear a bound for their role.
 */
#include "app/design/ThemedMenuPalette.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace ferrolune::themedMenuPaletteTest {
namespace {

double luminance(const QColor& color)
{
    const auto channel = [](double value) {
        // Undoes the sRGB curve so the weighted sum below adds linear light: a channel of 0.5
        // becomes about 0.214.
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrast(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter colour goes on top, so argument order does not matter: equal colours give 1,
    // white and black 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Case
{
    const char* name;
    LunePaletteContext context;
    // The expected result, separate from the context's flags: "black" has both flags false yet
    // expects a dark fill.
    bool dark;
};

class MenuPaletteTable : public ::testing::TestWithParam<Case>
{};

// A white menu with near-white text was the fault: the fill follows the appearance and every
// text on it stays readable.
TEST_P(MenuPaletteTable, ReadsUnderEveryAppearance)
{
    const Case& c = GetParam();
    const QPalette palette = ThemedMenuPalette::make(c.context);
    const QColor fill = palette.color(QPalette::Window);
    // Luminance ignores alpha, so the ratios below describe the menu only if its fill is opaque.
    EXPECT_EQ(fill.alpha(), 255);
    EXPECT_EQ(luminance(fill) < 0.2, c.dark) << fill.name().toStdString();
    EXPECT_GE(contrast(fill, palette.color(QPalette::WindowText)), 7.0);
    EXPECT_GE(contrast(palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText)), 4.5);
    EXPECT_GE(contrast(fill, palette.color(QPalette::Disabled, QPalette::WindowText)), 2.5);
    // Separators are visible but quieter than text.
    const double separator = contrast(fill, palette.color(QPalette::Mid));
    EXPECT_GT(separator, 1.15);
    EXPECT_LT(separator, contrast(fill, palette.color(QPalette::WindowText)));
}

INSTANTIATE_TEST_SUITE_P(Appearances, MenuPaletteTable,
                         ::testing::Values(Case{"glassLight", {LuneAppearance::glass, false, false}, false},
                                           Case{"glassDark", {LuneAppearance::glass, true, false}, true},
                                           Case{"glassDarkOpaque", {LuneAppearance::glass, true, true}, true},
                                           Case{"black", {LuneAppearance::black, false, false}, true},
                                           Case{"codex", {LuneAppearance::codex, true, false}, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace ferrolune::themedMenuPaletteTest
