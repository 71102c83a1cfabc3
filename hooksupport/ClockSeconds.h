#pragma once

#include <ctime>

namespace ferrolune {

// Seconds on `clock` (a clock_gettime clock) as one number.
double clockSeconds(clockid_t clock);

} // namespace ferrolune
