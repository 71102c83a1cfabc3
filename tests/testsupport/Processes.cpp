#include "testsupport/Processes.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace ferrolune::test {

bool processGone(pid_t pid)
{
    for (int attempt = 0; attempt < 5000; ++attempt) {
        // The state follows the command name, which ends with the last ")".
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t end = content.rfind(')');
        if (end == std::string::npos || end + 2 >= content.size() || content[end + 2] == 'Z')
            return true;
        ::usleep(1000);
    }
    return false;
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
