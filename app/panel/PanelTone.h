#pragma once

#include "app/design/LunePalette.h"

#include <QColor>
#include <optional>

namespace ferrolune {

// A colour of the panel's texts and bars: a palette name, resolved under the appearance of the
// moment, or a fixed colour that is the same in every appearance.
struct PanelTone
{
    std::optional<LuneColor> palette;
    QColor fixed;

    static PanelTone of(LuneColor color) { return {color, {}}; }
    static PanelTone rgb(double red, double green, double blue)
    {
        return {std::nullopt, QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                                               static_cast<float>(blue))};
    }
    // The colour to draw with now.
    QColor resolve() const;

    friend bool operator==(const PanelTone&, const PanelTone&) = default;
};

} // namespace ferrolune
