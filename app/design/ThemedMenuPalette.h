#pragma once

#include "app/design/LunePalette.h"

#include <QPalette>

namespace ferrolune {

// The palette of a widget menu or dialog (the tray icon's menu, the fallback file dialog), so
// that it reads like the views around it under the current appearance: opaque, since widgets
// draw no translucency.
class ThemedMenuPalette final
{
public:
    ThemedMenuPalette() = delete;

    static QPalette make(const LunePaletteContext& context);
};

} // namespace ferrolune
