#pragma once

namespace ferrolune {

// Clocks for deadlines and intervals; never for dates (those are Instants).
class UptimeClock final
{
public:
    // Seconds since an arbitrary start; stops while the machine sleeps.
    static double uptime();
    // Seconds since boot, time asleep included.
    static double continuous();
};

} // namespace ferrolune
