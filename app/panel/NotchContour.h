#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QtQmlIntegration>

namespace ferrolune {

// The outline of the notch-shaped panel: shoulders curving in from the top corners and rounded
// lower corners, both growing with `expansion` (0 closed, 1 open). QML fills and strokes its
// flattened outline; the host masks the window with `path`.
class NotchContour : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(double expansion READ expansion WRITE setExpansion NOTIFY changed)
    // The flattened outline as points, for a PathPolyline.
    Q_PROPERTY(QList<QPointF> points READ points NOTIFY changed)

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(NotchContour)

    // The closed outline in `rect`; left and top edges at 0, not at the rectangle's origin.
    static QPainterPath path(const QRectF& rect, double expansion);

    double width() const { return m_width; }
    void setWidth(double width);
    double height() const { return m_height; }
    void setHeight(double height);
    double expansion() const { return m_expansion; }
    void setExpansion(double expansion);
    QList<QPointF> points() const;

Q_SIGNALS:
    void changed();

private:
    double m_width = 0;
    double m_height = 0;
    double m_expansion = 0;
};

} // namespace ferrolune
