/*
 * Paints the bundled brand picture into the largest centred square that fits the item, leaving the
 * cropping and rounding to LuneBrandPresentation.
 */
#include "app/design/LuneBrandImage.h"

#include "app/design/LuneBrandPresentation.h"

#include <QPainter>

namespace ferrolune {

LuneBrandImage::LuneBrandImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

LuneBrandImage::~LuneBrandImage() = default;

bool LuneBrandImage::available() const
{
    return !LuneBrandPresentation::picture().isNull();
}

void LuneBrandImage::paint(QPainter* painter)
{
    const double side = std::min(width(), height());
    // An item of 200 by 100 gives a side of 100 and a target starting at (50, 0).
    const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
    LuneBrandPresentation::draw(*painter, target, LuneBrandPresentation::picture(),
                                LuneBrandPresentation::markScale);
}

} // namespace ferrolune
