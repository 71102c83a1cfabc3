#include "platform/ChildProcess.h"

#include "platform/ProcessTable.h"
#include "platform/UptimeClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ferrolune {

namespace {

constexpr double exitPollSeconds = 0.02;

[[noreturn]] void throwSystemError(int code)
{
    throw std::system_error(code, std::generic_category());
}

void check(int result)
{
    if (result != 0)
        throwSystemError(result);
}

std::pair<FileDescriptor, FileDescriptor> makePipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throwSystemError(errno);
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

std::uint64_t inodeOf(int descriptor)
{
    struct stat status
    {};
    return ::fstat(descriptor, &status) == 0 ? status.st_ino : 0;
}

// Whether a writer still holds the pipe whose reading end this is.
bool hasWriters(int reading)
{
    // A poll that fails counts as a writer: the search below costs time, never a survivor.
    pollfd entry{reading, POLLIN, 0};
    return ::poll(&entry, 1, 0) < 0 || (entry.revents & POLLHUP) == 0;
}

// Rounds of looking for holders: one that forks while it is killed leaves its copy to the next.
constexpr int pipeHolderRounds = 3;

// Owns the byte strings an argv or envp array points into.
class CStringList final
{
public:
    explicit CStringList(const QStringList& texts)
    {
        for (const QString& text : texts)
            m_storage.push_back(QFile::encodeName(text));
        for (QByteArray& bytes : m_storage)
            m_pointers.push_back(bytes.data());
        m_pointers.push_back(nullptr);
    }
    char* const* data() const { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char*> m_pointers;
};

class SpawnAttributes final
{
public:
    explicit SpawnAttributes(bool detached)
    {
        check(::posix_spawnattr_init(&m_attributes));
        sigset_t all;
        sigfillset(&all);
        sigset_t none;
        sigemptyset(&none);
        check(::posix_spawnattr_setsigdefault(&m_attributes, &all));
        check(::posix_spawnattr_setsigmask(&m_attributes, &none));
        check(::posix_spawnattr_setpgroup(&m_attributes, 0));
        // A new session makes a new group too; the two flags do not combine.
        const short group = detached ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
        check(::posix_spawnattr_setflags(
            &m_attributes, static_cast<short>(group | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)));
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

class FileActions final
{
public:
    FileActions() { check(::posix_spawn_file_actions_init(&m_actions)); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void duplicate(int from, int to) { check(::posix_spawn_file_actions_adddup2(&m_actions, from, to)); }
    void openNull(int to, int flags)
    {
        check(::posix_spawn_file_actions_addopen(&m_actions, to, "/dev/null", flags, 0));
    }
    void changeDirectory(const QByteArray& path)
    {
        check(::posix_spawn_file_actions_addchdir_np(&m_actions, path.constData()));
    }
    // Descriptors some library opened without close-on-exec must not reach the child either.
    void closeFrom(int first) { check(::posix_spawn_file_actions_addclosefrom_np(&m_actions, first)); }
    const posix_spawn_file_actions_t* get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

int statusCode(int status)
{
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Reaps a detached child that outlived its object as soon as it ends, so no zombie stays.
void reapWhenEnded(pid_t pid)
{
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0)
        return;
    if (!QCoreApplication::instance()) {
        ::close(descriptor);
        return;
    }
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, descriptor, pid] {
        siginfo_t info = {};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) == 0 && info.si_pid == 0)
            return;
        notifier->setEnabled(false);
        ::close(descriptor);
        notifier->deleteLater();
    });
}

} // namespace

QStringList ChildProcess::currentEnvironment()
{
    QStringList entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.append(QString::fromLocal8Bit(*entry));
    return entries;
}

void ChildProcess::ignoreBrokenPipe()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, nullptr);
    });
}

ChildProcess::ChildProcess(const Options& options) : m_detached(options.detached)
{
    ignoreBrokenPipe();
    FileActions actions;
    std::pair<FileDescriptor, FileDescriptor> inputPipe;
    std::pair<FileDescriptor, FileDescriptor> outputPipe;
    if (options.pipeInput && !options.detached) {
        inputPipe = makePipe();
        m_pipes.push_back(inodeOf(inputPipe.first.get()));
        actions.duplicate(inputPipe.first.get(), STDIN_FILENO);
    } else {
        actions.openNull(STDIN_FILENO, O_RDONLY);
    }
    const bool pipeOutput = options.pipeOutput && !options.detached;
    if (pipeOutput) {
        outputPipe = makePipe();
        m_pipes.push_back(inodeOf(outputPipe.first.get()));
        actions.duplicate(outputPipe.second.get(), STDOUT_FILENO);
    } else {
        actions.openNull(STDOUT_FILENO, O_WRONLY);
    }
    if (pipeOutput && options.errorToOutput)
        actions.duplicate(outputPipe.second.get(), STDERR_FILENO);
    else
        actions.openNull(STDERR_FILENO, O_WRONLY);
    actions.closeFrom(STDERR_FILENO + 1);
    const QByteArray directory =
        options.workingDirectory ? QFile::encodeName(*options.workingDirectory) : QByteArray();
    if (options.workingDirectory)
        actions.changeDirectory(directory);

    const SpawnAttributes attributes(options.detached);
    const QByteArray program = QFile::encodeName(options.program);
    const CStringList arguments(QStringList{options.program} + options.arguments);
    const CStringList environment(options.environment);
    pid_t pid = -1;
    const int result = options.searchPath
                           ? ::posix_spawnp(&pid, program.constData(), actions.get(), attributes.get(),
                                            arguments.data(), environment.data())
                           : ::posix_spawn(&pid, program.constData(), actions.get(), attributes.get(),
                                           arguments.data(), environment.data());
    if (result != 0)
        throwSystemError(result);
    m_pid = pid;
    m_input = std::move(inputPipe.second);
    m_output = std::move(outputPipe.first);
    if (options.nonBlockingOutput && m_output.valid())
        ::fcntl(m_output.get(), F_SETFL, ::fcntl(m_output.get(), F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    if (m_detached && !m_reaped && m_pid > 0) {
        reapWhenEnded(m_pid);
        return;
    }
    reap();
}

bool ChildProcess::running()
{
    if (m_reaped)
        return false;
    siginfo_t info = {};
    // WNOWAIT leaves the child a zombie: until it is reaped its id cannot name another process
    // group, so signalling the group stays safe.
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == 0;
        if (errno != EINTR)
            return false;
    }
}

bool ChildProcess::waitForExit(double seconds)
{
    const double deadline = UptimeClock::uptime() + seconds;
    for (;;) {
        if (!running())
            return true;
        if (UptimeClock::uptime() >= deadline)
            return false;
        ::usleep(static_cast<useconds_t>(exitPollSeconds * 1e6));
    }
}

void ChildProcess::signalGroup(int signal)
{
    if (m_reaped)
        return;
    ::kill(-m_pid, signal);
    // Until it is reaped the child's id is still ours, even after it left its group.
    ::kill(m_pid, signal);
}

void ChildProcess::reap()
{
    if (m_reaped || m_pid <= 0)
        return;
    // A detached child's group may hold the window it handed over: it is only collected.
    if (m_detached && running())
        return;
    if (!m_detached)
        signalGroup(SIGKILL);
    int status = 0;
    pid_t reaped = -1;
    while ((reaped = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    if (reaped == m_pid)
        m_exitStatus = statusCode(status);
    endPipeHolders();
}

void ChildProcess::endPipeHolders()
{
    // The usual end: the child and all it started are gone, and so are their pipe ends.
    if (m_output.get() < 0 || !hasWriters(m_output.get()))
        return;
    const pid_t self = ::getpid();
    for (int round = 0; round < pipeHolderRounds; ++round) {
        bool found = false;
        for (const pid_t pid : ProcessTable::processIDs()) {
            const auto holds = [&] { return ProcessTable::holdsPipe(pid, m_pipes); };
            if (pid == self || !holds())
                continue;
            // The descriptor pins the process, so the one checked again is the one killed.
            const int pinned = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
            if (pinned < 0)
                continue;
            const FileDescriptor descriptor(pinned);
            if (!holds())
                continue;
            ::syscall(SYS_pidfd_send_signal, pinned, SIGKILL, nullptr, 0);
            found = true;
        }
        if (!found)
            return;
    }
}

} // namespace ferrolune
