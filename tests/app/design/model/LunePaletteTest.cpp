/*
 * Compares resolve() with a table of expected colours for each palette colour, appearance, system
 * mode and accessibility setting. The table holds the plain values; opaqueGlass() holds the
 * replacements that glass uses when it may not be translucent. Two further tests check that those
 * replacements differ from one another and repeat a few values outside the table.
 */
#include "app/design/LunePalette.h"

#include <QSet>
#include <gtest/gtest.h>

namespace lunePaletteTest {

using namespace ferrolune;

namespace {

struct Expected
{
    // Without alpha, which is checked apart; expectColor masks the top byte of the actual colour
    // to match.
    QRgb rgb;
    double alpha;
};

// light, dark, codex, black (0 = none) and glass opacity of every colour, in LuneColor order.
struct Row
{
    LuneColor color;
    // A 0 under black falls back to the dark value, so a pure black could not be expected there.
    QRgb light, dark, codex, black;
    // Applies to glass without the accessibility flag; otherwise the colours are opaque.
    double glassAlpha;
};

const Row rows[] = {
    {LuneColor::mint, 0x32664F, 0xA1D8B8, 0x476953, 0, 1.0},
    {LuneColor::secondary, 0x53616E, 0xBDC6D1, 0x62635B, 0, 1.0},
    {LuneColor::line, 0xFFFFFF, 0xFFFFFF, 0xDCDCD5, 0x45484F, 0.24},
    {LuneColor::raised, 0xFFFFFF, 0xD6E7F7, 0xEAE9E4, 0x303237, 0.22},
    {LuneColor::amber, 0x986019, 0xEDC17E, 0x8B601F, 0, 1.0},
    {LuneColor::blue, 0x3869A8, 0x9ABDFF, 0x555F52, 0, 1.0},
    {LuneColor::surface, 0xFFFFFF, 0xE0EBF6, 0xFAF9F5, 0x222428, 0.13},
    {LuneColor::text, 0x202B35, 0xF3F4F6, 0x282923, 0, 1.0},
    {LuneColor::muted, 0x64727D, 0xACB8C5, 0x72736B, 0, 1.0},
    {LuneColor::accent, 0x215EBF, 0x215EBF, 0x30352E, 0, 1.0},
    {LuneColor::background, 0xEFF3F6, 0x17191D, 0xF4F3EF, 0, 0.04},
};

void expectColor(const QColor& actual, Expected expected, const char* what, LuneColor color)
{
    EXPECT_EQ(actual.rgb() & 0xFFFFFF, expected.rgb)
        << what << " " << rawValue(color) << " got " << std::hex << (actual.rgb() & 0xFFFFFF);
    // The tolerance covers alpha stored in 8 bits: 0.13 becomes 33 / 255, about 0.1294.
    EXPECT_NEAR(actual.alphaF(), expected.alpha, 0.003) << what << " " << rawValue(color);
}

// Opaque glass: the window keeps the one replacement fill, and borders, button fills and the
// hovered fill stand apart from it (and from each other), light and dark.
QRgb opaqueGlass(LuneColor color, bool dark)
{
    switch (color) {
    case LuneColor::line:
        return dark ? 0x4A525D : 0xD5DCE3;
    case LuneColor::raised:
        return dark ? 0x38404A : 0xE4E9EE;
    case LuneColor::surface:
        return dark ? 0x2D333B : 0xF8FAFC;
    default:
        // Reached for the background. The four colours with a glass opacity below 1 are the ones
        // that need a replacement, and the other three have their own case.
        return dark ? 0x252A31 : 0xF1F4F7;
    }
}

TEST(LunePalette, OpaqueGlassDrawsBordersAndFillsApartFromTheWindow)
{
    for (const bool dark : {false, true}) {
        const LunePaletteContext opaque{LuneAppearance::glass, dark, true};
        QSet<QRgb> seen;
        for (const LuneColor color :
             {LuneColor::background, LuneColor::surface, LuneColor::raised, LuneColor::line})
            seen.insert(resolve(color, opaque).rgb());
        // rgb() leaves the opacity out, so the four entries must differ in colour alone; two equal
        // fills would shrink the set to 3.
        EXPECT_EQ(seen.size(), 4) << (dark ? "dark" : "light");
    }
}

TEST(LunePalette, EveryColourInEveryAppearance)
{
    for (const auto& row : rows) {
        for (const bool accessibility : {false, true}) {
            for (const bool systemDark : {false, true}) {
                // Codex and black ignore the system's mode and the accessibility flag.
                expectColor(resolve(row.color, {LuneAppearance::codex, systemDark, accessibility}),
                            {row.codex, 1.0}, "codex", row.color);
                // Mint has no black value of its own, so 0xA1D8B8 from the dark column is
                // expected, even when the system is light.
                expectColor(resolve(row.color, {LuneAppearance::black, systemDark, accessibility}),
                            {row.black ? row.black : row.dark, 1.0}, "black", row.color);

                const QRgb glassValue = systemDark ? row.dark : row.light;
                Expected glass{glassValue, row.glassAlpha};
                // With the flag set, a translucent colour takes its replacement: light surface
                // becomes 0xF8FAFC instead of white at 0.13. Mint is opaque anyway and keeps
                // 0x32664F.
                if (accessibility)
                    glass = row.glassAlpha < 1.0 ? Expected{opaqueGlass(row.color, systemDark), 1.0}
                                                 : Expected{glassValue, 1.0};
                expectColor(resolve(row.color, {LuneAppearance::glass, systemDark, accessibility}), glass,
                            systemDark ? "glass dark" : "glass light", row.color);
            }
        }
    }
}

// Literal values that bypass the table and its fallback logic, so a slip in the test's own
// derivation would show up as a disagreement here.
TEST(LunePalette, SpotValues)
{
    expectColor(resolve(LuneColor::surface, {LuneAppearance::glass, true, false}), {0xE0EBF6, 0.13}, "",
                LuneColor::surface);
    expectColor(resolve(LuneColor::background, {LuneAppearance::glass, true, false}), {0x17191D, 0.04}, "",
                LuneColor::background);
    // The system is light, yet black shows the dark text colour.
    expectColor(resolve(LuneColor::text, {LuneAppearance::black, false, false}), {0xF3F4F6, 1.0}, "",
                LuneColor::text);
    expectColor(resolve(LuneColor::background, {LuneAppearance::glass, false, true}), {0xF1F4F7, 1.0}, "",
                LuneColor::background);
    expectColor(resolve(LuneColor::background, {LuneAppearance::glass, true, true}), {0x252A31, 1.0}, "",
                LuneColor::background);
    expectColor(resolve(LuneColor::accent, {LuneAppearance::glass, true, false}), {0x215EBF, 1.0}, "",
                LuneColor::accent);
}

} // namespace

} // namespace lunePaletteTest
