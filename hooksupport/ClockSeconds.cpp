/*
 * Reads a clock and joins its seconds and nanoseconds into one double.
 */
#include "hooksupport/ClockSeconds.h"

namespace ferrolune {

double clockSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace ferrolune
