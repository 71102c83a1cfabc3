/*
 * Draws the icon with vector shapes in a fixed 256-unit space scaled to the requested side, and
 * builds a QIcon from one such drawing per size.
 */
#include "app/shell/FallbackBrandIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace ferrolune {

QImage FallbackBrandIcon::image(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the corners outside the square must be cleared.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in the 256-unit design space of the icon.
    painter.scale(side / 256.0, side / 256.0);

    QPainterPath square;
    square.addRoundedRect(QRectF(16, 16, 224, 224), 50, 50);
    painter.fillPath(square, QColor::fromRgbF(0.13f, 0.37f, 0.75f));

    // The glyph's frame: 146 x 146 at (55, 55), as the symbol would be placed.
    const QRectF glyph(55, 55, 146, 146);
    // Gives a 134 x 102 frame at (61, 77).
    const QRectF window = glyph.adjusted(6, 22, -6, -22);
    painter.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(window, 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const QRectF inset = window.adjusted(14, 14, -14, 0);
    // The bar is 106 wide and 102 / 3 - 8 = 26 high, starting at (75, 91).
    painter.drawRoundedRect(QRectF(inset.topLeft(), QSizeF(inset.width(), window.height() / 3 - 8)), 6, 6);
    return image;
}

QIcon FallbackBrandIcon::icon()
{
    QIcon icon;
    // Each size is drawn afresh, so small icons are not scaled down from a large one.
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(image(side)));
    return icon;
}

} // namespace ferrolune
