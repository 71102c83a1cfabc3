#pragma once

#include <string>

namespace ferrolune::test {

// Sets a POSIX access-control list granting a second account access (but not changing the
// mode bits) on `path`; `defaultList` sets the directory's default list instead.
// False when the file system has no support for them.
bool grantByAccessList(const std::string& path, bool defaultList = false);

} // namespace ferrolune::test
