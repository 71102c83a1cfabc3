/*
 * Checks that AppDataLease keeps a data directory to one holder at a time through a lock file, and
 * that it refuses paths it should not lock. lease tries for the directory in this process and
 * reports the failure, if there is one, while LeaseHolder occupies it from a child process. The
 * two meet on one directory to show that the second is busy and that the first one's death frees
 * it. The other tests look at the lock file itself: its permissions, its descriptor and its
 * content.
 */
#include "core/storage/AppDataLease.h"

#include "tests/core/storage/StorageTestSupport.h"
#include "testsupport/Processes.h"
#include "testsupport/Unprivileged.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace appDataLeaseTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Case = ArchiveWriteError::Case;

namespace {

// The lease ends with the lambda, so a call that returns none leaves the directory free again.
std::optional<Case> lease(const std::string& directory)
{
    return archiveFailure([&] { AppDataLease held(qpath(directory)); });
}

// A child process that takes the lease and holds it until it is killed.
class LeaseHolder
{
public:
    explicit LeaseHolder(const std::string& directory)
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        m_pid = forkQuietly();
        if (m_pid == 0) {
            ::close(ready[0]);
            try {
                // Taken before the byte is sent, so the parent cannot go on too early.
                AppDataLease held(qpath(directory));
                const char byte = 'x';
                (void)!::write(ready[1], &byte, 1);
                for (;;)
                    ::pause();
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // One byte means the lease is held. A child that failed leaves without writing and the
        // read returns 0, which needs the parent's own write end to be closed already.
        m_holding = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~LeaseHolder() { kill(); }

    bool holding() const { return m_holding; }
    // The destructor calls this again after an explicit call; m_pid of -1 then makes it do
    // nothing. Waiting for the child makes sure the process is gone before the caller tries for
    // the lease.
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

TEST(AppDataLease, ASecondCopyIsBusyUntilTheHolderDies)
{
    TemporaryDirectory dir;
    const auto data = dir.file("data");
    LeaseHolder holder(data);
    ASSERT_TRUE(holder.holding());

    EXPECT_EQ(lease(data), Case::busy);
    // Another directory can be taken meanwhile, so busy belongs to the directory and not to the
    // program.
    EXPECT_EQ(lease(dir.file("other")), std::nullopt);

    // SIGKILL runs no destructor, so the lock has to end with the process itself.
    holder.kill();
    EXPECT_EQ(lease(data), std::nullopt);
}

TEST(AppDataLease, CreatesAPrivateDirectoryAndAnEmptyLockFile)
{
    TemporaryDirectory dir;
    const auto data = dir.file("a/data");
    ASSERT_EQ(lease(data), std::nullopt);

    EXPECT_EQ(statusOf(dir.file("a")).st_mode & 07777, 0700u);
    EXPECT_EQ(statusOf(data).st_mode & 07777, 0700u);
    const auto lock = statusOf(data + "/.ferrolune-instance.lock");
    EXPECT_TRUE(S_ISREG(lock.st_mode));
    EXPECT_EQ(lock.st_mode & 07777, 0600u);
    EXPECT_EQ(lock.st_size, 0);
}

// A program started from the application must not inherit the lock and keep
// the data directory busy after the application quit.
TEST(AppDataLease, TheLockIsNotInheritedByStartedPrograms)
{
    TemporaryDirectory dir;
    const auto lockFile = dir.file(".ferrolune-instance.lock");
    AppDataLease held(qpath(dir.path()));

    int found = 0;
    DIR* descriptors = ::opendir("/proc/self/fd");
    ASSERT_NE(descriptors, nullptr);
    while (const auto* entry = ::readdir(descriptors)) {
        char target[4096] = {};
        const auto link = "/proc/self/fd/" + std::string(entry->d_name);
        // The entries . and .. are no links, so readlink fails and they are skipped before stoi
        // would throw on them. readlink adds no NUL; the zeroed spare byte ends the text.
        if (::readlink(link.c_str(), target, sizeof target - 1) <= 0 || target != lockFile)
            continue;
        ++found;
        EXPECT_TRUE(::fcntl(std::stoi(entry->d_name), F_GETFD) & FD_CLOEXEC);
    }
    ::closedir(descriptors);
    // Without this count the test would also pass if the lock file were not found at all.
    EXPECT_EQ(found, 1);
}

TEST(AppDataLease, ReusesALockFileLeftByAnEarlierRun)
{
    TemporaryDirectory dir;
    const auto lockFile = dir.file(".ferrolune-instance.lock");
    writeFile(lockFile, "left over");
    const auto before = statusOf(lockFile);

    ASSERT_EQ(lease(dir.path()), std::nullopt);
    const auto after = statusOf(lockFile);
    // The same inode means the file was not replaced, the same modification time that it was not
    // written.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(readFile(lockFile), "left over");
}

TEST(AppDataLease, RefusesAnUnsafeLockFile)
{
    struct Row
    {
        const char* name;
        std::function<bool(const TemporaryDirectory&, const std::string& lockFile)> setup;
    };
    const Row rows[] = {
        {"symbolic link",
         [](const auto& dir, const auto& lockFile) {
             writeFile(dir.file("target"), "target");
             return ::symlink(dir.file("target").c_str(), lockFile.c_str()) == 0;
         }},
        {"dangling symbolic link",
         [](const auto& dir, const auto& lockFile) {
             return ::symlink(dir.file("missing").c_str(), lockFile.c_str()) == 0;
         }},
        {"hard link",
         [](const auto& dir, const auto& lockFile) {
             writeFile(lockFile, "");
             return ::link(lockFile.c_str(), dir.file("second").c_str()) == 0;
         }},
        {"another owner",
         [](const auto&, const auto& lockFile) {
             writeFile(lockFile, "");
             // Giving a file away needs root, so without it this row returns false and is skipped
             // below.
             return runningAsRoot() && ::chown(lockFile.c_str(), foreignUid(), unprivilegedGid) == 0;
         }},
        {"directory", [](const auto&, const auto& lockFile) { return ::mkdir(lockFile.c_str(), 0700) == 0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory dir;
        const auto lockFile = dir.file(".ferrolune-instance.lock");
        if (!row.setup(dir, lockFile)) {
            ASSERT_FALSE(runningAsRoot());
            continue;
        }
        EXPECT_EQ(lease(dir.path()), Case::unsafePath);
        // Where the link has a target, its content must be untouched; rows without that file
        // expect an empty text.
        EXPECT_EQ(readFile(dir.file("target")), exists(dir.file("target")) ? "target" : "");
        // Creating the lock through the dangling link would have made this file.
        EXPECT_FALSE(exists(dir.file("missing")));
    }
}

TEST(AppDataLease, RefusesADataDirectoryReachedThroughALink)
{
    TemporaryDirectory dir;
    ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(dir.file("real").c_str(), dir.file("data").c_str()), 0);
    EXPECT_EQ(lease(dir.file("data")), Case::unsafePath);
    // The lock file would show up here had the link been followed.
    EXPECT_FALSE(exists(dir.file("real/.ferrolune-instance.lock")));
}

} // namespace

} // namespace appDataLeaseTest
