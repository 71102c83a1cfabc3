#pragma once

#include "app/panel/LuneCompactPhase.h"

#include <QRectF>
#include <optional>

namespace ferrolune {

struct LuneUIConfiguration;

// Where the top panel goes on one screen, in Qt's coordinates (y grows downwards): centred, its
// top edge on the screen's.
class CompactPanelGeometry final
{
public:
    // Without a camera housing, as on every Linux screen.
    static constexpr double defaultCameraWidth = 180;
    static constexpr double minimumTopInset = 28;

    // The gap between the areas beside the housing; 180 when the screen reports none.
    static double cameraWidth(double screenWidth, std::optional<double> leftArea,
                              std::optional<double> rightArea);
    static double topInset(double safeAreaInset);

    struct Heights
    {
        double expanded = 440;
        double preview = 170;
    };

    static QRectF frame(LuneCompactPhase phase, const QRectF& screen, double cameraWidth, double topInset,
                        const LuneUIConfiguration& settings, Heights preferred);
    // The strip's area where a resting pointer opens the preview, not clamped to the screen.
    static QRectF hotZone(const QRectF& screen, double cameraWidth, double topInset, double residentWidth);
};

} // namespace ferrolune
