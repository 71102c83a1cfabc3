#pragma once

#include <sys/types.h>

namespace ferrolune::test {

// True once `pid` has ended (gone, or a zombie left for init to reap). Waits while it still
// runs, up to a few seconds, so a kill that is on its way is not reported as a survivor.
bool processGone(pid_t pid);

// fork() once every other thread of the process sleeps, waiting a few seconds at most: a child
// that allocates must not inherit a lock a busy thread held at the fork (the sanitizers'
// allocator has no fork handler, and such a child waits for that lock for ever).
pid_t forkQuietly();

// Forks a process that holds `descriptor` only in a second thread with a descriptor table of
// its own (cloned without sharing the table): its leader's table has nothing beyond the
// standard three. It runs until killed; the caller reaps it.
pid_t startThreadOnlyHolder(int descriptor);

} // namespace ferrolune::test
