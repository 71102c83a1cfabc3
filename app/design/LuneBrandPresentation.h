#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace ferrolune {

// The brand picture and the two images derived from it: the mark shown in views (whole
// side) and the application icon (with a transparent margin). Only the central
// 1030/1254 of the picture is shown, with rounded corners.
class LuneBrandPresentation final
{
public:
    // Content scales of the two images.
    static constexpr double markScale = 1.0;
    static constexpr double applicationScale = 0.82;

    // The bundled picture, loaded once; null when missing or unreadable.
    static const QImage& picture();
    // A picture file; null when it cannot be read as an image.
    static QImage load(const QString& path);

    // Draws `picture` into `target` at content scale `scale`; false when there is no picture.
    static bool draw(QPainter& painter, const QRectF& target, const QImage& picture, double scale);
    // The same into a new transparent square image of `side` pixels; null without a picture.
    static QImage render(const QImage& picture, int side, double scale);
    // The application icon at `side` pixels, from the bundled picture.
    static QImage applicationImage(int side = 256);
};

} // namespace ferrolune
