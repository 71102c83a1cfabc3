#include "core/continuity/IdleProject.h"

#include <cmath>
#include <limits>

namespace ferrolune {

int IdleProject::idleDays(Instant now) const
{
    const double days = std::trunc((now - idleSince) / 86400);
    // NaN fails both tests and reads as no idle time.
    if (!(days > 0))
        return 0;
    return days >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(days);
}

} // namespace ferrolune
