#include "platform/UptimeClock.h"

#include "hooksupport/ClockSeconds.h"

namespace ferrolune {

double UptimeClock::uptime()
{
    return clockSeconds(CLOCK_MONOTONIC);
}

double UptimeClock::continuous()
{
    return clockSeconds(CLOCK_BOOTTIME);
}

} // namespace ferrolune
