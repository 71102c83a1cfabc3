#include "platform/UptimeClock.h"

#include <ctime>

namespace ferrolune {

namespace {
double readClock(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
} // namespace

double UptimeClock::uptime()
{
    return readClock(CLOCK_MONOTONIC);
}

double UptimeClock::continuous()
{
    return readClock(CLOCK_BOOTTIME);
}

} // namespace ferrolune
