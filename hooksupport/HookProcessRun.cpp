#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/HookProcess.h"
#include "hooksupport/Instant.h"
#include "hooksupport/PosixIO.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;

constexpr std::size_t chunkBytes = 8192;
constexpr int childPollMilliseconds = 5;

// The spawned child. Its group is killed when the run ends, whatever way it ends, and the
// child itself is reaped so that no zombie is left.
class Child final
{
public:
    explicit Child(pid_t pid) : m_pid(pid)
    {
#ifdef SYS_pidfd_open
        // Readable once the child exits, so polling on it wakes us at the exit instead of
        // at the end of a poll interval. Older kernels lack it; the interval then bounds the wait.
        m_exitSignal.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
    }
    ~Child()
    {
        ::kill(-m_pid, SIGKILL);
        if (m_reaped)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool reaped() const
    {
        return m_reaped;
    }
    int status() const
    {
        return m_status;
    }
    int exitSignal() const
    {
        return m_reaped ? -1 : m_exitSignal.get();
    }

    // Waits up to `seconds` for the child to exit by itself; reports nothing.
    void awaitExit(double seconds) noexcept
    {
        const double deadline = monotonicSeconds() + seconds;
        try {
            while (!tryReap() && monotonicSeconds() < deadline) {
                pollfd entry{exitSignal(), POLLIN, 0};
                ::poll(&entry, 1, childPollMilliseconds);
            }
        } catch (const AgentHookFailure&) {
            // Not waitable: killed as it is.
        }
    }

    // True once the child has been reaped; never blocks.
    bool tryReap()
    {
        if (m_reaped)
            return true;
        int status = 0;
        const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
        if (result == m_pid) {
            m_reaped = true;
            m_status = status;
            return true;
        }
        if (result == 0 || errno == EINTR)
            return false;
        throw AgentHookFailure(Case::processFailure);
    }

private:
    pid_t m_pid;
    bool m_reaped = false;
    int m_status = 0;
    FileDescriptor m_exitSignal;
};

struct SpawnSetup final
{
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    bool haveActions = false;
    bool haveAttributes = false;

    ~SpawnSetup()
    {
        if (haveActions)
            ::posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes)
            ::posix_spawnattr_destroy(&attributes);
    }
};

void makePipe(FileDescriptor& readEnd, FileDescriptor& writeEnd)
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw AgentHookFailure(Case::io);
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
}

// Gives the child `inherited[i]` as descriptor 3 + i. A source that an earlier target would
// overwrite first is moved out of the way, in this process, for the spawn.
void inherit(SpawnSetup& setup, const std::vector<int>& inherited, std::vector<FileDescriptor>& moved)
{
    const int first = STDERR_FILENO + 1;
    for (std::size_t index = 0; index < inherited.size(); ++index) {
        int source = inherited[index];
        if (source < first)
            throw AgentHookFailure(Case::io);
        if (source < first + static_cast<int>(index)) {
            moved.emplace_back(::fcntl(source, F_DUPFD_CLOEXEC, first + static_cast<int>(inherited.size())));
            if (!moved.back().valid())
                throw AgentHookFailure(Case::io);
            source = moved.back().get();
        }
        // A descriptor given as itself loses close-on-exec all the same.
        if (::posix_spawn_file_actions_adddup2(&setup.actions, source, first + static_cast<int>(index)) != 0)
            throw AgentHookFailure(Case::io);
    }
}

void prepare(SpawnSetup& setup, int input, int output, int devNull)
{
    if (::posix_spawn_file_actions_init(&setup.actions) != 0)
        throw AgentHookFailure(Case::io);
    setup.haveActions = true;
    if (::posix_spawnattr_init(&setup.attributes) != 0)
        throw AgentHookFailure(Case::io);
    setup.haveAttributes = true;

    // The descriptors are close-on-exec, so only 0, 1 and 2 reach the child.
    if (::posix_spawn_file_actions_adddup2(&setup.actions, input, STDIN_FILENO) != 0 ||
        ::posix_spawn_file_actions_adddup2(&setup.actions, output, STDOUT_FILENO) != 0 ||
        ::posix_spawn_file_actions_adddup2(&setup.actions, devNull, STDERR_FILENO) != 0)
        throw AgentHookFailure(Case::io);

    // The relay ignores SIGPIPE for itself; a user's pipeline must behave as in a terminal.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    if (::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF) != 0 ||
        ::posix_spawnattr_setpgroup(&setup.attributes, 0) != 0 ||
        ::posix_spawnattr_setsigdefault(&setup.attributes, &defaults) != 0)
        throw AgentHookFailure(Case::io);
}

void setNonBlocking(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

// Feeds the started child its input and collects its output until it has exited and its output
// has ended.
HookProcess::Result communicate(Child& child, FileDescriptor& inputWrite, const FileDescriptor& outputRead,
                                std::string_view input, double seconds, std::size_t outputLimit,
                                const std::function<void()>& didStart)
{
    const double start = monotonicSeconds();
    if (didStart)
        didStart();
    const double deadline = start + seconds;
    if (monotonicSeconds() >= deadline)
        throw AgentHookFailure(Case::deadline);

    std::size_t written = 0;
    std::string output;
    bool outputEnded = false;
    char buffer[chunkBytes];
    for (;;) {
        if (inputWrite.valid() && written < input.size()) {
            const std::size_t length = std::min(chunkBytes, input.size() - written);
            const ssize_t count = PosixIO::writeSome(inputWrite.get(), input.data() + written, length);
            if (count > 0)
                written += static_cast<std::size_t>(count);
            else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                inputWrite.reset();
        }
        if (written >= input.size())
            inputWrite.reset();

        if (!outputEnded) {
            for (;;) {
                const ssize_t count = PosixIO::readSome(outputRead.get(), buffer, sizeof buffer);
                if (count > 0) {
                    if (output.size() + static_cast<std::size_t>(count) > outputLimit)
                        throw AgentHookFailure(Case::full);
                    output.append(buffer, static_cast<std::size_t>(count));
                    if (monotonicSeconds() >= deadline)
                        throw AgentHookFailure(Case::deadline);
                } else if (count == 0) {
                    if (child.tryReap())
                        return HookProcess::Result{std::move(output), child.status()};
                    outputEnded = true;
                    break;
                } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    child.tryReap();
                    break;
                } else {
                    throw AgentHookFailure(Case::io);
                }
            }
        } else if (child.tryReap()) {
            // The output can close just before the child becomes reapable.
            return HookProcess::Result{std::move(output), child.status()};
        }

        pollfd entries[3] = {
            {outputEnded ? -1 : outputRead.get(), POLLIN, 0},
            {inputWrite.valid() ? inputWrite.get() : -1, POLLOUT, 0},
            {child.exitSignal(), POLLIN, 0},
        };
        ::poll(entries, 3, childPollMilliseconds);
        if (monotonicSeconds() >= deadline)
            throw AgentHookFailure(Case::deadline);
    }
}

} // namespace

HookProcess::Result HookProcess::run(const std::string& executable, const std::vector<std::string>& arguments,
                                     std::string_view input, double seconds, std::size_t outputLimit,
                                     const std::function<void()>& didStart, const std::vector<int>& inherited,
                                     const std::function<double()>& beforeStop)
{
    FileDescriptor inputRead, inputWrite, outputRead, outputWrite;
    makePipe(inputRead, inputWrite);
    makePipe(outputRead, outputWrite);
    const FileDescriptor devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!devNull.valid())
        throw AgentHookFailure(Case::io);

    SpawnSetup setup;
    prepare(setup, inputRead.get(), outputWrite.get(), devNull.get());
    std::vector<FileDescriptor> moved;
    inherit(setup, inherited, moved);

    std::vector<std::string> strings;
    strings.reserve(arguments.size() + 1);
    strings.push_back(executable);
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : strings)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (::posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, argv.data(), environ) !=
            0 ||
        pid < 1)
        throw AgentHookFailure(Case::processFailure);
    Child child(pid);

    inputRead.reset();
    outputWrite.reset();
    setNonBlocking(inputWrite.get());
    setNonBlocking(outputRead.get());
    try {
        return communicate(child, inputWrite, outputRead, input, seconds, outputLimit, didStart);
    } catch (...) {
        if (beforeStop) {
            // Whatever it still has to do, it does without us.
            inputWrite.reset();
            outputRead.reset();
            child.awaitExit(beforeStop());
        }
        throw;
    }
}

} // namespace ferrolune
