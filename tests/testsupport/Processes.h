#pragma once

#include <sys/types.h>

namespace ferrolune::test {

// True once `pid` has ended (gone, or a zombie left for init to reap). Waits while it still
// runs, up to a few seconds, so a kill that is on its way is not reported as a survivor.
bool processGone(pid_t pid);

} // namespace ferrolune::test
