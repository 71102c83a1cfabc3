#pragma once

#include "hooksupport/FileDescriptor.h"

#include <cstdint>
#include <vector>

namespace ferrolune {

// Ends, on a thread of its own, whatever still holds the pipes of a reaped child (a descendant
// that left its group, even in a session of its own): searching /proc takes long on a busy
// machine, and whoever reaped must not wait for it. A descendant that let go of both pipes is
// out of reach.
class PipeHolderSweeper final
{
public:
    PipeHolderSweeper() = delete;

    // Whether a writer still holds the pipe whose reading end this is.
    static bool hasWriters(int reading);
    // `reading`: a reading end of the child's output pipe, which tells whether writers remain;
    // `pipes`: the inodes of the pipes the child was given. Does nothing when no writer is left.
    static void sweep(FileDescriptor reading, std::vector<std::uint64_t> pipes);
    // For a process about to exit, whose threads die with it: sweeps what is queued without
    // giving killed groups a moment first, and waits until that is done or the monotonic
    // `deadline` (UptimeClock) has passed. Whether it was done.
    static bool finish(double deadline);
};

} // namespace ferrolune
