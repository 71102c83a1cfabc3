/*
 * Crops the brand picture to its central square and paints it with rounded corners, either into a
 * caller's painter or into a new image. Everything drawn goes through draw(); render() prepares a
 * transparent canvas for it, and applicationImage() calls render() with the bundled picture and
 * the icon's scale.
 */
#include "app/design/LuneBrandPresentation.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The shown square of the picture, measured on a 1254-unit side.
constexpr double pictureUnits = 1254;
constexpr double cropOrigin = 112;
// 112 + 1030 leaves 112 units on the far side too, so the crop is centred.
constexpr double cropSide = 1030;
constexpr double cornerRatio = 0.24;

} // namespace

const QImage& LuneBrandPresentation::picture()
{
    static const QImage bundled = load(u":/qt/qml/Ferrolune/Design/images/BrandMark.png"_s);
    return bundled;
}

QImage LuneBrandPresentation::load(const QString& path)
{
    return QImage(path);
}

bool LuneBrandPresentation::draw(QPainter& painter, const QRectF& target, const QImage& source, double scale)
{
    if (source.isNull())
        return false;
    painter.save();
    // Source mode replaces the pixels with transparency; painting transparent in the default mode
    // would leave the old ones visible around the mark.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(target, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Half the unused share goes on each side: scale 0.82 on a 256 target insets by 23.04, leaving
    // 209.92.
    const double insetX = (1 - scale) * target.width() / 2;
    const double insetY = (1 - scale) * target.height() / 2;
    const QRectF inner = target.adjusted(insetX, insetY, -insetX, -insetY);
    QPainterPath clip;
    clip.addRoundedRect(inner, cornerRatio * inner.width(), cornerRatio * inner.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(clip);
    const double width = source.width();
    const double height = source.height();
    // Scaled by the picture's real size, so a 627-pixel side is cropped from 56 over 515 pixels.
    const QRectF crop(cropOrigin / pictureUnits * width, cropOrigin / pictureUnits * height,
                      cropSide / pictureUnits * width, cropSide / pictureUnits * height);
    painter.drawImage(inner, source, crop);
    painter.restore();
    return true;
}

QImage LuneBrandPresentation::render(const QImage& source, int side, double scale)
{
    if (source.isNull() || side <= 0)
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, QRectF(0, 0, side, side), source, scale);
    return image;
}

QImage LuneBrandPresentation::applicationImage(int side)
{
    return render(picture(), side, applicationScale);
}

} // namespace ferrolune
