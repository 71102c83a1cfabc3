/*
 * Runs one shell command as a child process and collects its output and errors as one stream up to
 * a limit. The constructor checks and launches; after that the owner has to keep calling poll(),
 * which reads the pipe, records the end and follows an unheeded stop() with SIGKILL. Both stop
 * methods only send a signal, so the run counts as running until poll() sees the end.
 */
#include "core/tools/LuneCommandProcess.h"

#include "core/storage/LuneLocalToolError.h"
#include "core/tools/LuneLocalToolValidation.h"
#include "platform/ChildProcess.h"
#include "platform/LoginShell.h"
#include "platform/UptimeClock.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// One drain() reads at most 16 * 8192 = 131072 bytes, so a command that writes without pause
// cannot hold the caller.
constexpr int drainReads = 16;
constexpr std::size_t drainChunk = 8192;

} // namespace

LuneCommandProcess::LuneCommandProcess(const QString& command, const QString& directory,
                                       std::optional<QStringList> environment, std::optional<QString> shell)
    : m_id(QUuid::createUuid())
{
    if (!LuneLocalToolValidation::directoryExists(directory))
        throw LuneLocalToolError(LuneLocalToolError::Case::badDirectory);
    if (!LuneLocalToolValidation::commandAcceptable(command))
        throw LuneLocalToolError(LuneLocalToolError::Case::invalid);
    ChildProcess::Options options;
    options.program = shell.value_or(LoginShell::path());
    options.arguments = {u"-lc"_s, command};
    options.environment = environment ? std::move(*environment) : ChildProcess::currentEnvironment();
    options.workingDirectory = directory;
    options.pipeInput = false;
    options.pipeOutput = true;
    options.errorToOutput = true;
    // drain() reads until the pipe is empty, which would otherwise block on a quiet command.
    options.nonBlockingOutput = true;
    // The shell goes with the application even when it is killed, not quit.
    options.dieWithParent = true;
    // Killing the group of an ended run and reaping it can take a while with many members.
    options.reapInBackground = true;
    try {
        m_child = std::make_unique<ChildProcess>(options);
    } catch (const std::exception&) {
        throw LuneLocalToolError(LuneLocalToolError::Case::launchFailed);
    }
    m_pid = m_child->pid();
    m_running = true;
}

LuneCommandProcess::~LuneCommandProcess() = default;

void LuneCommandProcess::drain()
{
    if (!m_child || m_child->output() < 0)
        return;
    std::array<char, drainChunk> buffer;
    for (int round = 0; round < drainReads; ++round) {
        const ssize_t count = ::read(m_child->output(), buffer.data(), buffer.size());
        // Zero is the end of the stream; a negative count includes the empty pipe of a command
        // still running.
        if (count <= 0)
            return;
        // Beyond the limit bytes are read but dropped, so the command does not stall on a full
        // pipe: with room for 100, a read of 8192 keeps 100 and marks the output truncated.
        const qsizetype room = outputLimit - m_bytes.size();
        const qsizetype taken = std::min<qsizetype>(count, room);
        if (taken > 0) {
            m_bytes.append(buffer.data(), taken);
            m_decoded.reset();
        }
        if (taken < count)
            m_outputTruncated = true;
    }
}

void LuneCommandProcess::poll()
{
    if (!m_running)
        return;
    drain();
    // The child's group was killed and the child reaped off this thread: only the end is read.
    if (!m_child->running()) {
        // Picks up what was written between the first drain and the end, before the pipe is
        // closed.
        drain();
        m_exitCode = m_child->exitStatus();
        m_running = false;
        m_child->closeOutput();
        return;
    }
    if (m_stoppedAt && !m_killSent && UptimeClock::continuous() - *m_stoppedAt >= stopGraceSeconds) {
        m_child->signalGroup(SIGKILL);
        m_killSent = true;
    }
}

void LuneCommandProcess::stop()
{
    // A repeated stop() must not restart the grace period.
    if (!m_running || m_wasStopped)
        return;
    m_wasStopped = true;
    m_stoppedAt = UptimeClock::continuous();
    m_child->signalGroup(SIGTERM);
}

void LuneCommandProcess::stopImmediately()
{
    if (!m_running)
        return;
    m_wasStopped = true;
    // Keeps poll() from sending SIGKILL again.
    m_killSent = true;
    m_child->signalGroup(SIGKILL);
}

QString LuneCommandProcess::output() const
{
    // Decodes all bytes afresh after new ones came, so a character split between two reads comes
    // out whole.
    if (!m_decoded)
        m_decoded = QString::fromUtf8(m_bytes);
    return *m_decoded;
}

} // namespace ferrolune
