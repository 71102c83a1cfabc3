#pragma once

namespace ferrolune::bench {

// The peak resident size of this process in KiB, since it started or since the kernel was told
// to start a new peak (writing 5 to /proc/self/clear_refs); -1 when it cannot be read.
long peakResidentKiB();

} // namespace ferrolune::bench
