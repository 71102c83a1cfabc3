#pragma once

#include "testsupport/TemporaryDirectory.h"

#include <string>
#include <sys/stat.h>

namespace ferrolune::test {

// A data root holding a relay tool the editor accepts: "<root>/bin/ferrolune-hook", executable.
inline void placeRelayStub(const std::string& root)
{
    ::mkdir(root.c_str(), 0700);
    ::mkdir((root + "/bin").c_str(), 0700);
    writeFile(root + "/bin/ferrolune-hook", "#!/bin/sh\nexit 0\n");
    ::chmod((root + "/bin/ferrolune-hook").c_str(), 0700);
}

} // namespace ferrolune::test
