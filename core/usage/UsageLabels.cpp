/*
 * Formats token counts and picks a quota bar's tint, both from fixed thresholds.
 */
#include "core/usage/UsageLabels.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

QString UsageLabels::tokenLabel(std::int64_t tokens)
{
    const double value = double(std::max<std::int64_t>(tokens, 0));
    if (tokens < 1000)
        return QString::number(std::max<std::int64_t>(tokens, 0));
    // QString::number formats without the locale, so the separator is always a full stop.
    if (tokens < 1'000'000)
        return QString::number(value / 1000.0, 'f', 1) + QStringLiteral(" K");
    return QString::number(value / 1'000'000.0, 'f', 2) + QStringLiteral(" M");
}

UsageBarTint UsageLabels::barTint(std::optional<double> usedPercent)
{
    // An unknown, infinite or NaN share gets the neutral tint before any comparison.
    if (!usedPercent || !std::isfinite(*usedPercent))
        return UsageBarTint::secondary;
    // The limits include their own value: 75 used leaves 25 and is amber, 90 used leaves 10 and is
    // red.
    const double remaining = 100.0 - *usedPercent;
    if (remaining < 0)
        return UsageBarTint::red;
    if (remaining >= 100)
        return UsageBarTint::mint;
    if (remaining <= 10)
        return UsageBarTint::red;
    if (remaining <= 25)
        return UsageBarTint::amber;
    return UsageBarTint::mint;
}

} // namespace ferrolune
