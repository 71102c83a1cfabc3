#pragma once

#include <QIcon>
#include <QImage>

namespace ferrolune {

// The application and tray icon while no brand picture is bundled: a blue rounded square with
// a white glyph of a window whose top third is filled (the top panel).
class FallbackBrandIcon final
{
public:
    // 256 x 256 by default, drawn at `side` pixels.
    static QImage image(int side = 256);
    static QIcon icon();
};

} // namespace ferrolune
