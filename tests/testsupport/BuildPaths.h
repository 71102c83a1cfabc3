#pragma once

#include <string>

namespace ferrolune::test {

// Where the build puts its programs (the relay, helpers the tests start).
std::string binaryDirectory();
// The tests' checked-in data files.
std::string testDataDirectory();
// The root of the source tree, for checks that read the code itself.
std::string sourceDirectory();
// $FERROLUNE_SCREENSHOT_DIR, which each screenshot-taking test is given; throws naming the
// variable when it is unset, so no PNG lands in a directory nobody looks at.
std::string screenshotDirectory();

} // namespace ferrolune::test
