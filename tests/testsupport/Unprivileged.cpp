#include "testsupport/Unprivileged.h"

#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune::test {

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
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 ||
            ::setresgid(unprivilegedGid, unprivilegedGid, unprivilegedGid) != 0 ||
            ::setresuid(unprivilegedUid, unprivilegedUid, unprivilegedUid) != 0) {
            ::_exit(3);
        }
        body();
        ::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "unprivileged child crashed";
    ASSERT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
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
