#include "app/panel/NotchContour.h"

#include <QPolygonF>

namespace ferrolune {

QPainterPath NotchContour::path(const QRectF& rect, double expansion)
{
    const double w = rect.right();
    const double h = rect.bottom();
    const double s = 13 + 5 * expansion;
    const double r = 12 + 10 * expansion;
    const double k = 0.55 * s;
    QPainterPath outline;
    outline.moveTo(0, 0);
    outline.cubicTo(s, 0, s, k, s, s);
    outline.lineTo(s, h - r);
    outline.quadTo(s, h, s + r, h);
    outline.lineTo(w - s - r, h);
    outline.quadTo(w - s, h, w - s, h - r);
    outline.lineTo(w - s, s);
    outline.cubicTo(w - s, k, w - s, 0, w, 0);
    outline.closeSubpath();
    return outline;
}

void NotchContour::setWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    Q_EMIT changed();
}

void NotchContour::setHeight(double height)
{
    if (m_height == height)
        return;
    m_height = height;
    Q_EMIT changed();
}

void NotchContour::setExpansion(double expansion)
{
    if (m_expansion == expansion)
        return;
    m_expansion = expansion;
    Q_EMIT changed();
}

QList<QPointF> NotchContour::points() const
{
    QList<QPointF> result;
    const QList<QPolygonF> polygons = path(QRectF(0, 0, m_width, m_height), m_expansion).toSubpathPolygons();
    for (const QPolygonF& polygon : polygons) {
        for (const QPointF& point : polygon)
            result.append(point);
    }
    return result;
}

} // namespace ferrolune
