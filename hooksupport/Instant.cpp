#include "hooksupport/Instant.h"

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

Instant currentInstant()
{
    return instantFromUnix(readClock(CLOCK_REALTIME));
}

double monotonicSeconds()
{
    return readClock(CLOCK_MONOTONIC);
}

} // namespace ferrolune
