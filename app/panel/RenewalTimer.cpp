#include "app/panel/RenewalTimer.h"

#include <cmath>

namespace ferrolune {

RenewalTimer::RenewalTimer(QObject* parent) : QTimer(parent)
{
    setSingleShot(true);
    setTimerType(Qt::PreciseTimer);
}

void RenewalTimer::startUntil(Instant deadline, Instant now)
{
    const double wait = deadline - now;
    // Rounded up, so the renewal never lands just before the deadline it waits for.
    start(std::isfinite(wait) && wait > 0 ? static_cast<int>(std::ceil(std::min(wait, 86400.0) * 1000)) : 0);
}

} // namespace ferrolune
