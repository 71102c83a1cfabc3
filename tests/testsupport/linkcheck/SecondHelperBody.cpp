#include "testsupport/TemporaryDirectory.h"

// A second body of a helper the test support compiles: linked as every test program links the
// support, this program must fail to link.
namespace ferrolune::test {

std::string readFile(const std::string& path)
{
    return path;
}

} // namespace ferrolune::test

int main()
{
    return ferrolune::test::readFile({}).empty() ? 0 : 1;
}
