#include "bench/support/PeakMemory.h"

#include <fstream>
#include <string>

namespace ferrolune::bench {

long peakResidentKiB()
{
    // VmHWM rather than getrusage: only it starts afresh after a reset of the peak.
    std::ifstream status("/proc/self/status");
    for (std::string name; status >> name;) {
        long value = 0;
        if (name == "VmHWM:" && status >> value)
            return value;
        status.ignore(4096, '\n');
    }
    return -1;
}

} // namespace ferrolune::bench
