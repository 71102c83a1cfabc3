/*
 * Takes both times from clockSeconds, shifting only the wall clock to the 2001 epoch.
 */
#include "hooksupport/Instant.h"

#include "hooksupport/ClockSeconds.h"

namespace ferrolune {

Instant currentInstant()
{
    return instantFromUnix(clockSeconds(CLOCK_REALTIME));
}

double monotonicSeconds()
{
    return clockSeconds(CLOCK_MONOTONIC);
}

} // namespace ferrolune
