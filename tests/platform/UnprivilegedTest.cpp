#include "testsupport/Unprivileged.h"

#include "testsupport/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace unprivilegedTest {

using namespace ferrolune::test;

namespace {

// A body that throws fails its test once, in whichever process it ran, and the
// caller's files outlive it: a forked child must not unwind into the caller's
// test and tear its fixtures down.
TEST(UnprivilegedTest, ABodyThatThrowsFailsTheTestAndLeavesTheCallersFiles)
{
    TemporaryDirectory directory;
    writeFile(directory.file("kept"), "kept");
    // The child may remove what it was given, as the body's own work would need.
    handToUnprivileged(directory.path());
    const auto body = [] { throw std::runtime_error("thrown by the body"); };
    if (!runningAsRoot()) {
        EXPECT_THROW(runUnprivileged(body), std::runtime_error);
    } else {
        testing::TestPartResultArray failures;
        {
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            runUnprivileged(body);
        }
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures.GetTestPartResult(0).failed());
        EXPECT_THAT(failures.GetTestPartResult(0).message(), testing::HasSubstr("threw"));
    }
    EXPECT_EQ(readFile(directory.file("kept")), "kept");
}

} // namespace

} // namespace unprivilegedTest
