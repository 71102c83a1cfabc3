#include "testsupport/BuildPaths.h"

#include <cstdlib>
#include <stdexcept>

// The build's absolute paths reach this file alone: on other command lines they would make each
// of those files miss the compiler cache in a clone at another path.
namespace ferrolune::test {

std::string binaryDirectory()
{
    return FERROLUNE_BINARY_DIR;
}

std::string testDataDirectory()
{
    return FERROLUNE_TEST_DATA;
}

std::string sourceDirectory()
{
    return FERROLUNE_SOURCE_DIR;
}

std::string screenshotDirectory()
{
    const char* directory = std::getenv("FERROLUNE_SCREENSHOT_DIR");
    if (directory == nullptr || *directory == '\0')
        throw std::runtime_error(
            "FERROLUNE_SCREENSHOT_DIR is not set: run this test through ctest, or set it to "
            "the directory the screenshots should go to");
    return directory;
}

} // namespace ferrolune::test
