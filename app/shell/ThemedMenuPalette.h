#pragma once

#include "app/design/LunePalette.h"

#include <QPalette>

namespace ferrolune {

// The palette of a widget menu (the tray icon's), so that it reads like the views around it
// under the current appearance: opaque, since a widget menu draws no translucency.
class ThemedMenuPalette final
{
public:
    ThemedMenuPalette() = delete;

    static QPalette make(const LunePaletteContext& context);
};

} // namespace ferrolune
