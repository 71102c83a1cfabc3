/*
 * Derives an item's width from its two rounded edges instead of rounding the width, so errors do
 * not add up along the row.
 */
#include "PixelShares.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

double PixelShares::width(double total, double spacing, const QList<double>& preferred, int index)
{
    if (index < 0 || index >= preferred.size())
        return 0;
    QList<double> weights;
    for (const double width : preferred)
        weights.append(std::ceil(std::max(width, 0.0)));
    double sum = 0;
    for (const double weight : weights)
        sum += weight;
    // With no preferred width above zero, equal weights also avoid a division by zero.
    if (sum <= 0) {
        weights.fill(1);
        sum = double(weights.size());
    }
    double before = 0;
    for (int item = 0; item < index; ++item)
        before += weights.at(item);
    const double room = std::max(total - spacing * double(weights.size() - 1), 0.0);
    // Three equal items in 100 with spacing 4 share 92: the edges round to 0–31, 35–65 and 69–100,
    // giving widths 31, 30 and 31.
    const double left = before * room / sum + spacing * index;
    const double right = left + weights.at(index) * room / sum;
    return std::round(right) - std::round(left);
}

double PixelShares::equalWidth(double total, double spacing, int count, int index)
{
    return width(total, spacing, QList<double>(std::max(count, 0), 1), index);
}

} // namespace ferrolune
