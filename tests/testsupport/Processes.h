#pragma once

#include <sys/types.h>

namespace ferrolune::test {

// True once `pid` has ended (gone, or a zombie left for init to reap). Waits while it still
// runs, up to a few seconds, so a kill that is on its way is not reported as a survivor.
bool processGone(pid_t pid);

// Forks a process that holds `descriptor` only in a second thread with a descriptor table of
// its own (cloned without sharing the table): its leader's table has nothing beyond the
// standard three. It runs until killed; the caller reaps it.
pid_t startThreadOnlyHolder(int descriptor);

} // namespace ferrolune::test
