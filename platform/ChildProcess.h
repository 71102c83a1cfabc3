#pragma once

#include "hooksupport/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace ferrolune {

class ChildProcessReaper;

// A program started in a process group of its own, with default signal handling, no inherited
// descriptors beyond the pipes asked for, and standard error on the null device unless it is
// asked into the output pipe. Its group is signalled as a whole, so whatever it started goes
// with it. Writing to a child that has gone fails with EPIPE instead of ending this process. A
// detached child (a terminal window) lives in a session of its own and outlives this object.
// Not safe for concurrent use.
class ChildProcess final
{
public:
    struct Options
    {
        // An absolute path, or a name looked up in PATH when `searchPath` is set.
        QString program;
        QStringList arguments;
        // "NAME=value" entries; the child sees exactly these.
        QStringList environment;
        std::optional<QString> workingDirectory;
        bool searchPath = false;
        // Standard input from a pipe (else the null device), standard output to one (else the
        // null device).
        bool pipeInput = true;
        bool pipeOutput = true;
        // Standard error into the output pipe (needs `pipeOutput`), else the null device.
        bool errorToOutput = false;
        // Reads of the output end return EAGAIN instead of waiting.
        bool nonBlockingOutput = false;
        // A new session, standard streams on the null device (no pipes), and neither killed nor
        // waited for by the destructor: it is reaped once it ends, while an event loop runs.
        bool detached = false;
        // SIGKILL to the child itself (not its group) when the thread that started it ends,
        // the death of this process included: start it from a thread that lives as long as
        // it should. A child whose parent is gone before it starts exits at once.
        bool dieWithParent = false;
        // Reaped on a shared thread as soon as it ends, its group killed first; signalGroup()
        // hands the signal to that thread. running() and exitStatus() then read what the
        // thread found, and nothing here waits for the group (200 members take long to signal
        // and to end on a busy machine).
        bool reapInBackground = false;
    };

    // Throws std::system_error when the program cannot be started; nothing then runs.
    explicit ChildProcess(const Options& options);
    // Ends the group and the child at once (SIGKILL) and reaps the child unless that already
    // happened; a detached child is left running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The writing end of the child's standard input and the reading end of its output (-1 when
    // not piped or closed). Both are close-on-exec.
    int input() const { return m_input.get(); }
    int output() const { return m_output.get(); }
    void closeInput() { m_input.reset(); }
    void closeOutput() { m_output.reset(); }

    // Whether the child itself still runs; it is not reaped here, so its id stays reserved.
    // Reaped in the background: whether it has not been reaped yet.
    bool running();
    // Waits until the child has ended or `seconds` of monotonic time have passed, checking every
    // 20 ms. Whether it ended.
    bool waitForExit(double seconds);
    // Sends `signal` to the child's whole group, and to the child itself, which may have left
    // the group. Reaped in the background: the reaping thread sends it, at once.
    void signalGroup(int signal);
    // Kills what is left of the group and the child itself, and reaps the child. Then, while
    // something still holds the child's output pipe (a descendant that left the group, even
    // in a session of its own), kills every process of ours that holds either of its pipes:
    // on a thread of its own, after the group had a moment to end, so this never waits for
    // /proc to be searched. A descendant that let go of both pipes is out of reach.
    // Idempotent. A detached child is never signalled here: it is reaped only once it ended.
    // Reaped in the background: kills the group here unless the child is being reaped, and
    // leaves the rest to the reaping thread.
    void reap();
    // The status reaping collected: 0-255, or 128 + the signal that ended the child. Nothing
    // before, and nothing when it was reaped by someone else.
    std::optional<int> exitStatus() const;

    // This process's environment as "NAME=value" entries, for a child that inherits it: the
    // variables set through setOwnVariable() have the values they had before, or are absent.
    static QStringList currentEnvironment();
    // Sets an environment variable for this process alone (a choice of how it draws, say):
    // currentEnvironment() keeps it from children.
    static void setOwnVariable(const QByteArray& name, const QByteArray& value);

    // Ends what still holds the pipes of children whose owners are gone, the work of threads
    // that die with this process, waiting at most `seconds`. Run at exit, once a child was
    // started.
    static void finishBeforeExit(double seconds);

    // Ignores SIGPIPE for the whole process, once; the constructor calls it.
    static void ignoreBrokenPipe();

private:
    // A reading end of the output pipe of its own, which tells whether writers remain.
    FileDescriptor secondReadingEnd() const;

    pid_t m_pid = -1;
    bool m_reaped = false;
    bool m_detached = false;
    std::optional<int> m_exitStatus;
    FileDescriptor m_input;
    FileDescriptor m_output;
    // The inodes of the pipes the child was given.
    std::vector<std::uint64_t> m_pipes;
    std::unique_ptr<ChildProcessReaper> m_reaper;
};

} // namespace ferrolune
