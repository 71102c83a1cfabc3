#pragma once

#include "core/usage/UsageHistoryPoint.h"

#include <QList>
#include <optional>

namespace ferrolune {

// Where the usage trend's marks go in a plot of a given size: days across as slots of equal
// width, tokens up from 0 to the axis maximum, and the day under a hover position.
class UsageChartGeometry final
{
public:
    UsageChartGeometry(QList<UsageHistoryPoint> points, double maximum, double width, double height);

    // The distinct dates of the points, earliest first.
    const QList<Instant>& days() const { return m_days; }
    // The centre of `date`'s slot.
    double x(Instant date) const;
    double y(double tokens) const;
    // The width of one day's slot.
    double slotWidth() const;
    // About four round values from 0 up to the maximum.
    QList<double> ticks() const;
    // The date of the point nearest to `x` (earlier points win ties); none without points or
    // outside the plot.
    std::optional<Instant> nearestDate(double x, double y) const;

private:
    static constexpr double day = 86400;

    QList<UsageHistoryPoint> m_points;
    QList<Instant> m_days;
    double m_maximum;
    double m_width;
    double m_height;
};

} // namespace ferrolune
