#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// A row's width shared out on whole pixels, as Qt Quick's layouts share it, for items a
// positioner places: each item takes its part of the room the spacing leaves, in proportion to
// its preferred width (rounded up to a whole pixel, as a layout rounds it; alike when none has
// one), and both its edges are rounded, so neighbours keep their spacing exactly and no edge
// falls between pixels.
class PixelShares final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The width of item `index` of the items whose preferred widths are `preferred`, sharing
    // `total` with `spacing` between neighbours; 0 for an index outside them.
    Q_INVOKABLE static double width(double total, double spacing, const QList<double>& preferred, int index);
    // The same for `count` items alike.
    Q_INVOKABLE static double equalWidth(double total, double spacing, int count, int index);
};

} // namespace ferrolune
