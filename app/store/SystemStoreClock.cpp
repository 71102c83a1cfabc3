#include "app/store/SystemStoreClock.h"

#include "platform/UptimeClock.h"

#include <QCoroTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace ferrolune {

Instant SystemStoreClock::now() const
{
    return currentInstant();
}

double SystemStoreClock::uptime() const
{
    return UptimeClock::continuous();
}

QCoro::Task<bool> SystemStoreClock::sleep(double seconds, std::shared_ptr<TaskCancellation> cancellation)
{
    if (cancellation->isCancelled())
        co_return false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    const double milliseconds = std::isfinite(seconds) ? std::clamp(seconds * 1000, 0.0, 2.0e9) : 2.0e9;
    // A cancellation fires the timer at once; the flag tells the two apart.
    const auto connection = QObject::connect(cancellation.get(), &TaskCancellation::cancelled, &timer,
                                             [&timer] { timer.start(0); });
    timer.start(static_cast<int>(std::ceil(milliseconds)));
    co_await qCoro(timer).waitForTimeout();
    QObject::disconnect(connection);
    co_return !cancellation->isCancelled();
}

} // namespace ferrolune
