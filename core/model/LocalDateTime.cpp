#include "core/model/LocalDateTime.h"

#include <cmath>

namespace ferrolune {

std::optional<QDateTime> localDateTime(Instant instant, const QTimeZone& zone)
{
    const double milliseconds = std::floor(unixFromInstant(instant) * 1000);
    // Far inside what a qint64 of milliseconds holds, and what QDateTime accepts.
    constexpr double limit = 9.0e15;
    if (!(std::fabs(milliseconds) < limit))
        return std::nullopt;
    QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), zone);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

} // namespace ferrolune
