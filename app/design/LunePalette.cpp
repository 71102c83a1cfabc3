/*
 * Maps a named colour to a concrete one through a table with a row per colour. The appearance
 * picks the column: codex and black are opaque, while glass follows the system's mode and applies
 * the row's opacity. Under accessibility, translucent glass colours are replaced from a second
 * table instead of merely losing their transparency.
 */
#include "app/design/LunePalette.h"

#include <cstdint>
#include <optional>

namespace ferrolune {

namespace {

// Values are 0xRRGGBB. An empty `black` means black uses `dark`; `glassAlpha` applies to glass
// alone.
struct Swatch
{
    std::uint32_t light;
    std::uint32_t dark;
    std::uint32_t codex;
    std::optional<std::uint32_t> black;
    double glassAlpha;
};

// In the order of LuneColor.
constexpr std::array<Swatch, 11> swatches{{
    {0x32664F, 0xA1D8B8, 0x476953, std::nullopt, 1.0},
    {0x53616E, 0xBDC6D1, 0x62635B, std::nullopt, 1.0},
    {0xFFFFFF, 0xFFFFFF, 0xDCDCD5, 0x45484F, 0.24},
    {0xFFFFFF, 0xD6E7F7, 0xEAE9E4, 0x303237, 0.22},
    {0x986019, 0xEDC17E, 0x8B601F, std::nullopt, 1.0},
    {0x3869A8, 0x9ABDFF, 0x555F52, std::nullopt, 1.0},
    {0xFFFFFF, 0xE0EBF6, 0xFAF9F5, 0x222428, 0.13},
    {0x202B35, 0xF3F4F6, 0x282923, std::nullopt, 1.0},
    {0x64727D, 0xACB8C5, 0x72736B, std::nullopt, 1.0},
    {0x215EBF, 0x215EBF, 0x30352E, std::nullopt, 1.0},
    {0xEFF3F6, 0x17191D, 0xF4F3EF, std::nullopt, 0.04},
}};

// When drawing must be opaque the window's own fill is 0xF1F4F7 (light) or 0x252A31 (dark);
// the other translucent colours step away from it as codex's and black's do, so borders, button
// fills and selections stay visible on it.
struct OpaqueStep
{
    std::uint32_t light;
    std::uint32_t dark;
};

// resolve() asks this only for colours whose glassAlpha is below 1, the four named here.
OpaqueStep opaqueStep(LuneColor color)
{
    switch (color) {
    case LuneColor::line:
        return OpaqueStep{0xD5DCE3, 0x4A525D};
    case LuneColor::raised:
        return OpaqueStep{0xE4E9EE, 0x38404A};
    case LuneColor::surface:
        return OpaqueStep{0xF8FAFC, 0x2D333B};
    case LuneColor::background:
        return OpaqueStep{0xF1F4F7, 0x252A31};
    default:
        return OpaqueStep{0xF1F4F7, 0x252A31};
    }
}

QColor colorOf(std::uint32_t value, double alpha)
{
    // fromRgb ignores the top byte and yields an opaque colour, so alpha is set separately.
    auto color = QColor::fromRgb(static_cast<QRgb>(value));
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

QColor resolve(LuneColor color, const LunePaletteContext& context)
{
    // The enumerator is the row index, so a colour added or moved in LuneColor needs the same
    // change in the table.
    const auto& swatch = swatches[static_cast<std::size_t>(color)];
    switch (context.appearance) {
    case LuneAppearance::codex:
        return colorOf(swatch.codex, 1.0);
    case LuneAppearance::black:
        return colorOf(swatch.black.value_or(swatch.dark), 1.0);
    case LuneAppearance::glass:
        break;
    }
    // In dark glass, `line` is white at 0.24; made opaque it would be solid white, so it becomes
    // 0x4A525D. `text`, already opaque, skips this.
    if (context.accessibility && swatch.glassAlpha < 1.0) {
        const OpaqueStep step = opaqueStep(color);
        return colorOf(context.systemDark ? step.dark : step.light, 1.0);
    }
    return colorOf(context.systemDark ? swatch.dark : swatch.light,
                   context.accessibility ? 1.0 : swatch.glassAlpha);
}

} // namespace ferrolune
