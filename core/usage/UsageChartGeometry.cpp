/*
 * Maps dates and token counts to positions in the plot, and a hover position back to a date. The
 * constructor derives the sorted distinct days once. x(), slotWidth() and nearestDate() all
 * measure the same span from the first and last of them, so a change to the half-day margins must
 * be made in all three.
 */
#include "core/usage/UsageChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

// A maximum of 0 or less becomes 1, so y() never divides by zero and ticks() never takes the
// logarithm of zero.
UsageChartGeometry::UsageChartGeometry(QList<UsageHistoryPoint> points, double maximum, double width,
                                       double height)
    : m_points(std::move(points)), m_maximum(maximum > 0 ? maximum : 1), m_width(std::max(width, 0.0)),
      m_height(std::max(height, 0.0))
{
    for (const UsageHistoryPoint& point : m_points)
        m_days.append(point.date);
    std::sort(m_days.begin(), m_days.end());
    // unique drops only neighbouring duplicates, so the sort must come first.
    m_days.erase(std::unique(m_days.begin(), m_days.end()), m_days.end());
}

// The day axis runs half a day before the first date to half a day after the last, so every
// day's bars fit in its slot and a single day sits in the middle.
double UsageChartGeometry::x(Instant date) const
{
    if (m_days.isEmpty())
        return 0;
    const double start = m_days.front() - day / 2;
    const double span = m_days.back() - m_days.front() + day;
    // Days at 0 and 86400 in a width of 200 start at -43200 and span 172800, giving 50 and 150.
    return (date - start) / span * m_width;
}

double UsageChartGeometry::y(double tokens) const
{
    return m_height - std::clamp(tokens / m_maximum, 0.0, 1.0) * m_height;
}

double UsageChartGeometry::slotWidth() const
{
    if (m_days.isEmpty())
        return m_width;
    return m_width * day / (m_days.back() - m_days.front() + day);
}

QList<double> UsageChartGeometry::ticks() const
{
    const double raw = m_maximum / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // Used when no factor reaches `raw`: 60 has magnitude 10, and 5 * 10 falls short, so the step
    // is 100.
    double step = magnitude * 10;
    for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
        if (magnitude * factor >= raw) {
            step = magnitude * factor;
            break;
        }
    }
    QList<double> result;
    // The small tolerance keeps a last tick that rounding in the repeated sum pushed just past the
    // maximum.
    for (double value = 0; value <= m_maximum + step * 1e-9; value += step)
        result.append(value);
    return result;
}

std::optional<Instant> UsageChartGeometry::nearestDate(double atX, double atY) const
{
    if (m_points.isEmpty() || atX < 0 || atX > m_width || atY < 0 || atY > m_height || m_width <= 0)
        return std::nullopt;
    const double start = m_days.front() - day / 2;
    const double date = start + atX / m_width * (m_days.back() - m_days.front() + day);
    std::optional<Instant> nearest;
    double distance = 0;
    for (const UsageHistoryPoint& point : m_points) {
        const double candidate = std::abs(point.date - date);
        if (!nearest || candidate < distance) {
            nearest = point.date;
            distance = candidate;
        }
    }
    return nearest;
}

} // namespace ferrolune
