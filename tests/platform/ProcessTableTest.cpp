/*
 * Checks what the process table reports about real processes: a child with a known parent,
 * executable and CPU use, a child that has gone, and one that holds a pipe. The first two come
 * from a helper that forks in its constructor and kills and reaps in its destructor, so its scope
 * decides whether the process exists. Pipes are identified by inode number, which both ends share.
 */
#include "platform/ProcessTable.h"

#include "testsupport/Processes.h"

#include <QFile>
#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace processTableTest {

using namespace ferrolune;

namespace {

// Serves both as the time the child spins, 0.2 seconds, and as the measure for the bounds the test
// sets.
constexpr std::uint64_t burnedNanoseconds = 200'000'000;

// CPU time used by the calling process, not wall time, so a busy machine makes the child spin
// longer but not count less.
double cpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A child named to confuse a naive reader of its stat line, which has used a known amount of
// CPU when this returns.
class BurningChild
{
public:
    // The child spins, writes one byte and then sleeps; the parent blocks on that byte, so the CPU
    // time is already spent when construction ends. In its stat line the name reads (a) b (c ) 9
    // 9), so the fields after it can be found only by looking for the last closing bracket.
    BurningChild()
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_NAME, "a) b (c ) 9 9");
            const double start = cpuSeconds();
            while (cpuSeconds() - start < static_cast<double>(burnedNanoseconds) / 1e9) {
            }
            const char done = 1;
            [[maybe_unused]] const auto written = ::write(ready[1], &done, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char done = 0;
        EXPECT_EQ(::read(ready[0], &done, 1), 1);
        ::close(ready[0]);
    }
    // Waiting after the kill matters: an unreaped child would stay in /proc as a zombie, and the
    // test for a gone process needs its pid to be absent.
    ~BurningChild()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    // A copy would kill and wait for the same pid a second time.
    BurningChild(const BurningChild&) = delete;
    BurningChild& operator=(const BurningChild&) = delete;

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
};

TEST(ProcessTable, ReadsAProcessWhateverItsName)
{
    const BurningChild child;
    const auto pids = ProcessTable::processIDs();
    EXPECT_NE(std::find(pids.begin(), pids.end(), child.pid()), pids.end());

    // The child was forked without exec, so it runs the same executable as this test.
    EXPECT_EQ(ProcessTable::executable(child.pid()), QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    const auto stat = ProcessTable::stat(child.pid());
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->parent, ::getpid());
    // The kernel accounts CPU time by sampling at each tick, so it is only about right.
    EXPECT_GE(stat->cpuNanoseconds, burnedNanoseconds / 2);
    // With 0.2 seconds burned, the accepted range runs from 0.1 to below 12 seconds, wide enough
    // for coarse sampling yet narrow enough to catch a wrong unit.
    EXPECT_LT(stat->cpuNanoseconds, 60 * burnedNanoseconds);
    const auto own = ProcessTable::stat(::getpid());
    ASSERT_TRUE(own.has_value());
    // Start times are counted in clock ticks, so a child forked soon after the test began can
    // share its parent's tick.
    EXPECT_GE(stat->startTicks, own->startTicks);
    EXPECT_EQ(static_cast<double>(stat->startSeconds()) +
                  static_cast<double>(stat->startMicroseconds()) / 1e6,
              stat->startedAfterBoot());

    const auto ids = ProcessTable::userIDs(child.pid());
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(ids->real, ::getuid());
    EXPECT_EQ(ids->effective, ::geteuid());
    EXPECT_EQ(ProcessTable::owner(child.pid()), ::geteuid());
    EXPECT_GT(ProcessTable::residentBytes(child.pid()).value_or(0), 0U);
}

TEST(ProcessTable, AGoneProcessGivesNothing)
{
    pid_t pid = 0;
    {
        // The inner scope ends the child, leaving only its number for the lookups below.
        const BurningChild child;
        pid = child.pid();
    }
    EXPECT_EQ(ProcessTable::executable(pid), std::nullopt);
    EXPECT_EQ(ProcessTable::stat(pid).has_value(), false);
    EXPECT_EQ(ProcessTable::userIDs(pid).has_value(), false);
    EXPECT_EQ(ProcessTable::owner(pid), std::nullopt);
    EXPECT_EQ(ProcessTable::residentBytes(pid), std::nullopt);
    // The boot time belongs to the system and must still be given when the process is gone.
    EXPECT_TRUE(ProcessTable::bootTime().has_value());
}

std::uint64_t pipeInode(int descriptor)
{
    // The word struct is needed because a function of the same name hides the type.
    struct stat status
    {};
    EXPECT_EQ(::fstat(descriptor, &status), 0);
    return status.st_ino;
}

TEST(ProcessTable, FindsAPipeHeldOnlyInAThreadsOwnTable)
{
    int held[2];
    int other[2];
    ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(other, O_CLOEXEC), 0);
    const pid_t holder = test::startThreadOnlyHolder(held[1]);
    ASSERT_GT(holder, 0);
    // The holder was given the write end but is looked up by the read end, which works because
    // both have one inode. The second pipe shows that the answer is not simply yes for any pipe.
    EXPECT_TRUE(ProcessTable::holdsPipe(holder, {pipeInode(held[0])}));
    EXPECT_FALSE(ProcessTable::holdsPipe(holder, {pipeInode(other[0])}));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    for (const int descriptor : {held[0], held[1], other[0], other[1]})
        ::close(descriptor);
}

} // namespace

} // namespace processTableTest
