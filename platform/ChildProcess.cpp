#include "platform/ChildProcess.h"

#include "hooksupport/PosixIO.h"
#include "platform/ChildProcessReaper.h"
#include "platform/PipeHolderSweeper.h"
#include "platform/UptimeClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/prctl.h>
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
// How long an exiting process waits for the holders of its children's pipes to be ended.
constexpr double exitSweepSeconds = 3.0;

[[noreturn]] void throwSystemError(int code)
{
    throw std::system_error(code, std::generic_category());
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

// Everything the new child reads before it runs the program, prepared beforehand: between
// clone and exec it shares this process's memory, so it may only make system calls.
struct SpawnPlan
{
    const char* program = nullptr;
    char* const* arguments = nullptr;
    char* const* environment = nullptr;
    const char* directory = nullptr;
    bool searchPath = false;
    bool newSession = false;
    bool dieWithParent = false;
    pid_t parent = 0;
    // Where standard input, output and error come from; -1: the null device.
    std::array<int, 3> streams{-1, -1, -1};
    // Set by the child when a step failed; it then exits without running the program.
    int error = 0;
};

[[noreturn]] void failStart(SpawnPlan& plan)
{
    plan.error = errno != 0 ? errno : EINVAL;
    ::_exit(127);
}

int runChild(void* argument)
{
    SpawnPlan& plan = *static_cast<SpawnPlan*>(argument);
    // Default handling of every signal; the mask, blocked around the clone, is cleared last.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    if (plan.newSession ? ::setsid() < 0 : ::setpgid(0, 0) != 0)
        failStart(plan);
    if (plan.dieWithParent) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            failStart(plan);
        // The parent may have died before the request took hold; nobody waits for this child.
        if (::getppid() != plan.parent)
            ::_exit(127);
    }
    for (int target = STDIN_FILENO; target <= STDERR_FILENO; ++target) {
        int source = plan.streams.at(static_cast<std::size_t>(target));
        if (source < 0 && (source = ::open("/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY)) < 0)
            failStart(plan);
        // dup2 onto itself would keep close-on-exec.
        if (source == target ? ::fcntl(target, F_SETFD, 0) != 0 : ::dup2(source, target) < 0)
            failStart(plan);
    }
    // Descriptors some library opened without close-on-exec must not reach the program either.
    if (::close_range(STDERR_FILENO + 1, ~0U, 0) != 0)
        failStart(plan);
    if (plan.directory && ::chdir(plan.directory) != 0)
        failStart(plan);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (plan.searchPath)
        ::execvpe(plan.program, plan.arguments, plan.environment);
    else
        ::execve(plan.program, plan.arguments, plan.environment);
    failStart(plan);
}

// Starts the plan's program; its pid. The calling thread waits until the child has run the
// program or failed, as with vfork.
pid_t spawn(SpawnPlan& plan)
{
    constexpr std::size_t stackBytes = 64 * 1024;
    const auto stack = std::make_unique<std::byte[]>(stackBytes);
    // No handler of this process may run in the child before it restored the defaults.
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::clone(runChild, stack.get() + stackBytes, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        throwSystemError(cloneError);
    if (plan.error != 0) {
        PosixIO::waitChild(pid, nullptr);
        throwSystemError(plan.error);
    }
    return pid;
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

// The variables this process set for itself, each with the value it had before (none: unset).
struct OwnVariables
{
    std::mutex mutex;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> originals;
};

OwnVariables& ownVariables()
{
    static OwnVariables variables;
    return variables;
}

} // namespace

QStringList ChildProcess::currentEnvironment()
{
    OwnVariables& own = ownVariables();
    const std::lock_guard lock(own.mutex);
    std::vector<bool> seen(own.originals.size(), false);
    QStringList entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray text(*entry);
        const QByteArray name = text.left(text.indexOf('='));
        const auto mine = std::find_if(own.originals.begin(), own.originals.end(),
                                       [&name](const auto& variable) { return variable.first == name; });
        if (mine == own.originals.end()) {
            entries.append(QString::fromLocal8Bit(text));
            continue;
        }
        seen.at(static_cast<std::size_t>(mine - own.originals.begin())) = true;
        if (mine->second)
            entries.append(QString::fromLocal8Bit(name + '=' + *mine->second));
    }
    for (std::size_t index = 0; index < own.originals.size(); ++index) {
        const auto& [name, original] = own.originals.at(index);
        if (!seen.at(index) && original)
            entries.append(QString::fromLocal8Bit(name + '=' + *original));
    }
    return entries;
}

void ChildProcess::setOwnVariable(const QByteArray& name, const QByteArray& value)
{
    OwnVariables& own = ownVariables();
    const std::lock_guard lock(own.mutex);
    const bool known = std::any_of(own.originals.begin(), own.originals.end(),
                                   [&name](const auto& variable) { return variable.first == name; });
    if (!known) {
        own.originals.emplace_back(name, qEnvironmentVariableIsSet(name.constData())
                                             ? std::optional(qgetenv(name.constData()))
                                             : std::nullopt);
    }
    qputenv(name.constData(), value);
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

void ChildProcess::finishBeforeExit(double seconds)
{
    const double deadline = UptimeClock::uptime() + seconds;
    ChildProcessReaper::finishReleased(deadline);
    PipeHolderSweeper::finish(deadline);
}

ChildProcess::ChildProcess(const Options& options) : m_detached(options.detached)
{
    ignoreBrokenPipe();
    // The reaping and sweeping threads die with the process: whatever they still owe is done
    // first, on every exit through exit() or main's return.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { finishBeforeExit(exitSweepSeconds); }); });
    SpawnPlan plan;
    std::pair<FileDescriptor, FileDescriptor> inputPipe;
    std::pair<FileDescriptor, FileDescriptor> outputPipe;
    if (options.pipeInput && !options.detached) {
        inputPipe = makePipe();
        m_pipes.push_back(inodeOf(inputPipe.first.get()));
        plan.streams[STDIN_FILENO] = inputPipe.first.get();
    }
    const bool pipeOutput = options.pipeOutput && !options.detached;
    if (pipeOutput) {
        outputPipe = makePipe();
        m_pipes.push_back(inodeOf(outputPipe.first.get()));
        plan.streams[STDOUT_FILENO] = outputPipe.second.get();
        if (options.errorToOutput)
            plan.streams[STDERR_FILENO] = outputPipe.second.get();
    }
    const QByteArray directory =
        options.workingDirectory ? QFile::encodeName(*options.workingDirectory) : QByteArray();
    const QByteArray program = QFile::encodeName(options.program);
    const CStringList arguments(QStringList{options.program} + options.arguments);
    const CStringList environment(options.environment);
    plan.program = program.constData();
    plan.arguments = arguments.data();
    plan.environment = environment.data();
    plan.directory = options.workingDirectory ? directory.constData() : nullptr;
    plan.searchPath = options.searchPath;
    plan.newSession = options.detached;
    plan.dieWithParent = options.dieWithParent;
    plan.parent = ::getpid();
    m_pid = spawn(plan);
    m_input = std::move(inputPipe.second);
    m_output = std::move(outputPipe.first);
    if (options.nonBlockingOutput && m_output.valid())
        ::fcntl(m_output.get(), F_SETFL, ::fcntl(m_output.get(), F_GETFL) | O_NONBLOCK);
    if (options.reapInBackground && !options.detached)
        m_reaper = ChildProcessReaper::watch(m_pid, secondReadingEnd(), m_pipes);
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
    if (m_reaper)
        return !m_reaper->ended();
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
    if (m_reaper) {
        m_reaper->signalGroup(signal);
        return;
    }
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
    if (m_reaper) {
        // The reaper thread reaps once the child ends.
        m_reaper->killGroupNow();
        return;
    }
    if (!m_detached)
        signalGroup(SIGKILL);
    m_exitStatus = ChildProcessReaper::reap(m_pid);
    m_reaped = true;
    // The usual end: the child and all it started are gone, and so are their pipe ends.
    if (m_output.valid() && PipeHolderSweeper::hasWriters(m_output.get()))
        PipeHolderSweeper::sweep(secondReadingEnd(), m_pipes);
}

std::optional<int> ChildProcess::exitStatus() const
{
    return m_reaper ? m_reaper->exitStatus() : m_exitStatus;
}

FileDescriptor ChildProcess::secondReadingEnd() const
{
    return FileDescriptor(m_output.valid() ? ::fcntl(m_output.get(), F_DUPFD_CLOEXEC, 0) : -1);
}

} // namespace ferrolune
