/*
 * Computes the panel's rectangle for each phase and the hover area of the resting strip. Both are
 * built by hanging() and take the strip's height from residentHeight(), so the strip and the area
 * that senses the pointer are equally high.
 */
#include "app/shell/CompactPanelGeometry.h"

#include "app/store/LuneUIConfiguration.h"

#include <algorithm>

namespace ferrolune {

namespace {

double residentHeight(double topInset)
{
    return std::max(topInset + 6, 36.0);
}

QRectF hanging(const QRectF& screen, double width, double height)
{
    return {screen.center().x() - width / 2, screen.top(), width, height};
}

} // namespace

double CompactPanelGeometry::cameraWidth(double screenWidth, std::optional<double> leftArea,
                                         std::optional<double> rightArea)
{
    if (!leftArea || !rightArea)
        return defaultCameraWidth;
    // Areas of 870 each on a screen 1920 wide leave 180; areas that meet or overlap still give
    // 160.
    return std::max(screenWidth - *leftArea - *rightArea, 160.0);
}

double CompactPanelGeometry::topInset(double safeAreaInset)
{
    return std::max(safeAreaInset, minimumTopInset);
}

QRectF CompactPanelGeometry::frame(LuneCompactPhase phase, const QRectF& screen, double cameraWidth,
                                   double topInset, const LuneUIConfiguration& settings, Heights preferred)
{
    double target = 0;
    double height = 0;
    switch (phase) {
    case LuneCompactPhase::Expanded:
        target = settings.notchWidth;
        // The screen's limit is applied last: on a screen 200 high, 152 wins over the minimum of
        // 160.
        height = std::min(std::max(preferred.expanded, 160.0), screen.height() - 48);
        break;
    case LuneCompactPhase::Preview:
        target = settings.hoverWidth;
        height = std::max(preferred.preview, topInset + 142);
        break;
    case LuneCompactPhase::Resident:
        target = cameraWidth + settings.residentWidth;
        height = residentHeight(topInset);
        break;
    }
    // A target that is too wide leaves 12 free on either side; on screens narrower than 244 the
    // limit stays 220.
    const double width = std::min(std::max(screen.width() - 24, 220.0), target);
    return hanging(screen, width, height);
}

QRectF CompactPanelGeometry::hotZone(const QRectF& screen, double cameraWidth, double topInset,
                                     double residentWidth)
{
    return hanging(screen, cameraWidth + residentWidth, residentHeight(topInset));
}

} // namespace ferrolune
