#pragma once

#include "app/design/LuneAppearance.h"

#include <QColor>
#include <array>

namespace ferrolune {

// The eleven named colours every view draws with.
enum class LuneColor
{
    mint,
    secondary,
    line,
    raised,
    amber,
    blue,
    surface,
    text,
    muted,
    accent,
    background
};

template <> struct EnumNames<LuneColor>
{
    static constexpr std::array<std::string_view, 11> names{"mint",  "secondary", "line",      "raised",
                                                            "amber", "blue",      "surface",   "text",
                                                            "muted", "accent",    "background"};
};

inline constexpr auto allLuneColors = allCases<LuneColor>();

// What a colour is drawn under: the appearance choice, whether the system draws dark,
// and whether an accessibility setting (reduce transparency or increased contrast) asks
// for opaque drawing.
struct LunePaletteContext
{
    LuneAppearance appearance = LuneAppearance::glass;
    bool systemDark = false;
    bool accessibility = false;
};

// Resolves a named colour to its sRGB value and opacity.
QColor resolve(LuneColor color, const LunePaletteContext& context);

} // namespace ferrolune
