// ferrolune-hook: relays an agent's hook event into Ferrolune's private queue.
// Agents run it on every hook event, so it never fails them: the exit status is always 0,
// and nothing is ever written to standard error.
#include "hook/Invocation.h"
#include "hook/Relay.h"

#include <csignal>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A closed standard output or error would be reused by the first pipe we open, and the
// children's descriptors would then be mixed up.
void ensureStandardDescriptors()
{
    for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) >= 0)
            continue;
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (devNull >= 0 && devNull != descriptor) {
            ::dup2(devNull, descriptor);
            ::close(devNull);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::signal(SIGPIPE, SIG_IGN);
    ::umask(077);
    ensureStandardDescriptors();
    try {
        const std::span<const char* const> arguments(argv + 1,
                                                     static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
        if (auto invocation = ferrolune::Invocation::parse(arguments))
            ferrolune::Relay(std::move(*invocation)).run();
    } catch (...) {
        // Nothing may reach the agent but exit status 0.
    }
    return 0;
}
