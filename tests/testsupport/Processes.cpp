#include "testsupport/Processes.h"

#include "testsupport/TemporaryDirectory.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace ferrolune::test {

namespace {

// The state letter of a /proc stat file, or 0 when it cannot be read. The state follows the
// command name, which ends with the last ")".
char stateIn(const std::string& statPath)
{
    // A task that ends between the open and the read fails the read (ESRCH); readFile gives
    // nothing then, where a stream iterator would throw.
    const std::string content = readFile(statPath);
    const std::size_t end = content.rfind(')');
    return end == std::string::npos || end + 2 >= content.size() ? '\0' : content[end + 2];
}

// The state letter of each thread of this process but the calling one.
std::string otherThreadStates()
{
    std::string states;
    const std::string own = std::to_string(::gettid());
    DIR* tasks = ::opendir("/proc/self/task");
    while (const dirent* entry = tasks != nullptr ? ::readdir(tasks) : nullptr) {
        if (entry->d_name[0] == '.' || entry->d_name == own)
            continue;
        const char state = stateIn(std::string("/proc/self/task/") + entry->d_name + "/stat");
        // A thread that has just ended is as good as asleep.
        states += state == '\0' ? 'S' : state;
    }
    if (tasks != nullptr)
        ::closedir(tasks);
    return states;
}

} // namespace

bool processGone(pid_t pid)
{
    for (int attempt = 0; attempt < 5000; ++attempt) {
        const char state = stateIn("/proc/" + std::to_string(pid) + "/stat");
        if (state == '\0' || state == 'Z')
            return true;
        ::usleep(1000);
    }
    return false;
}

pid_t forkQuietly()
{
    for (int attempt = 0; attempt < 5000; ++attempt) {
        const std::string states = otherThreadStates();
        if (states.find_first_not_of('S') == std::string::npos)
            break;
        ::usleep(1000);
    }
    return ::fork();
}

namespace {

// Shares the memory of the forked process but not its C library state: system calls only.
int holdForever(void*)
{
    for (;;)
        ::syscall(SYS_pause);
}

} // namespace

pid_t startThreadOnlyHolder(int descriptor)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        static char stack[64 * 1024];
        // Nothing but the standard three, the held descriptor and the signal of readiness.
        const int held = ::fcntl(descriptor, F_DUPFD, 100);
        const int signal = ::fcntl(ready[1], F_DUPFD, held + 1);
        ::close_range(STDERR_FILENO + 1, static_cast<unsigned>(held) - 1, 0);
        ::close_range(static_cast<unsigned>(held) + 1, static_cast<unsigned>(signal) - 1, 0);
        ::close_range(static_cast<unsigned>(signal) + 1, ~0U, 0);
        // The thread's table is a copy of this one as it stands.
        if (held < 0 || signal < 0 ||
            ::clone(holdForever, stack + sizeof stack, CLONE_VM | CLONE_SIGHAND | CLONE_THREAD, nullptr) < 0)
            ::_exit(1);
        ::close(held);
        [[maybe_unused]] const auto written = ::write(signal, "x", 1);
        ::close(signal);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return started ? pid : -1;
}

} // namespace ferrolune::test
