#include "testsupport/Unprivileged.h"

#include "testsupport/Processes.h"

#include <cstdio>
#include <exception>
#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune::test {

namespace {

// Exit statuses of the unprivileged child.
constexpr int childFailed = 1;
constexpr int childCannotDrop = 3;
constexpr int childThrew = 4;

// Called from a catch block: says what escaped the child's body.
void reportEscapedException() noexcept
{
    try {
        throw;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unprivileged body threw: %s\n", error.what());
    } catch (...) {
        std::fputs("unprivileged body threw\n", stderr);
    }
    std::fflush(stderr);
}

} // namespace

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

void runUnprivileged(const std::function<void()>& body)
{
    if (!runningAsRoot()) {
        body();
        return;
    }
    ::fflush(stdout);
    ::fflush(stderr);
    const pid_t child = forkQuietly();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 ||
            ::setresgid(unprivilegedGid, unprivilegedGid, unprivilegedGid) != 0 ||
            ::setresuid(unprivilegedUid, unprivilegedUid, unprivilegedUid) != 0) {
            ::_exit(childCannotDrop);
        }
        // Only the exit status may leave the child: an exception reaching GoogleTest here
        // would run the rest of the test in the child, and its tear-down would remove the
        // parent's files.
        try {
            body();
        } catch (...) {
            reportEscapedException();
            ::_exit(childThrew);
        }
        ::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? childFailed : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "unprivileged child crashed";
    ASSERT_NE(WEXITSTATUS(status), childCannotDrop) << "could not drop privileges";
    ASSERT_NE(WEXITSTATUS(status), childThrew) << "the unprivileged body threw (see above)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "expectations failed in the unprivileged child (see above)";
}

namespace {
int chownEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::lchown(path, unprivilegedUid, unprivilegedGid) == 0 ? 0 : 1;
}
} // namespace

void handToUnprivileged(const std::string& path)
{
    if (!runningAsRoot())
        return;
    ASSERT_EQ(::nftw(path.c_str(), chownEntry, 16, FTW_PHYS), 0) << "cannot hand " << path << " over";
}

uid_t foreignUid()
{
    return runningAsRoot() ? unprivilegedUid : 0;
}

} // namespace ferrolune::test
