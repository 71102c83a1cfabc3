/*
 * Runs the reconnect loop on a thread of its own: it looks for the socket file, connects, hands
 * the descriptor to a CodexRuntimeConnection and picks a pause from how that ended. Failures
 * arrive as exceptions and become a diagnostic, an empty delivery, a health and a growing wait.
 * The public controls only leave their wishes in `m_requests`, which the loop consults, so they do
 * not touch the connection directly.
 */
#include "core/codex/ipc/CodexRuntimeObserver.h"

#include "core/codex/ipc/CodexConnectionInterruption.h"
#include "core/codex/ipc/CodexIPCError.h"
#include "core/codex/ipc/CodexIPCSocket.h"
#include "core/codex/ipc/CodexRuntimeConnection.h"
#include "hooksupport/FileDescriptor.h"

#include <algorithm>
#include <cmath>
#include <pthread.h>
#include <sys/stat.h>

namespace ferrolune {

namespace {

// Rethrows the stored error because its type can only be told in a catch clause. Only the
// unsupported and unavailable cases have a health of their own; everything else counts as
// retrying.
CodexRuntimeHealth healthAfter(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CodexIPCError& ipc) {
        return ipc.reason() == CodexIPCErrorCase::unsupported ? CodexRuntimeHealth::unsupported
                                                              : CodexRuntimeHealth::retrying;
    } catch (const CodexConnectionInterruption& interruption) {
        return interruption.reason() == CodexConnectionInterruptionCase::unavailable
                   ? CodexRuntimeHealth::unavailable
                   : CodexRuntimeHealth::retrying;
    } catch (...) {
        return CodexRuntimeHealth::retrying;
    }
}

bool isReconnectRequest(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CodexConnectionInterruption& interruption) {
        return interruption.reason() == CodexConnectionInterruptionCase::reconnectRequested;
    } catch (...) {
        return false;
    }
}

bool exists(const std::string& path)
{
    struct stat status
    {};
    return ::stat(path.c_str(), &status) == 0;
}

} // namespace

CodexRuntimeObserver::CodexRuntimeObserver(const QString& codexHome, Diagnostic diagnostic,
                                           HealthCallback health, Callback callback, Options options)
    : m_socketPath((codexHome.endsWith(u'/') ? codexHome : codexHome + u'/').toStdString() + "ipc/ipc.sock"),
      m_diagnostic(std::move(diagnostic)), m_health(std::move(health)), m_callback(std::move(callback)),
      m_options(std::move(options))
{
    // Started in the constructor's body, when the members the loop reads are already built.
    m_thread = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "fl-codex-ipc");
        run();
        // Only a stop ends the loop; its health goes out once the loop is over.
        reportHealth(CodexRuntimeHealth::stopped);
    });
}

CodexRuntimeObserver::~CodexRuntimeObserver()
{
    // The stop must come before the join, since run() returns only when stopped. The join in turn
    // keeps the members alive until the last callback has returned.
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void CodexRuntimeObserver::configure(const QStringList& sessionIDs, const QStringList& rearmIDs)
{
    m_requests.configure(sessionIDs, rearmIDs);
}

void CodexRuntimeObserver::stop()
{
    m_requests.stop();
}

void CodexRuntimeObserver::requestReconnect()
{
    m_requests.requestReconnect();
}

QString CodexRuntimeObserver::diagnosticText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CodexIPCError& ipc) {
        return QString::fromLatin1(ipc.what());
    } catch (...) {
        return QStringLiteral("parse-error");
    }
}

double CodexRuntimeObserver::reconnectWait(int failures)
{
    // The exponent stays small: a socket failing every 300 s for hours must not overflow it.
    const int exponent = std::clamp(failures, 1, 8) - 1;
    // For example, 1 failure gives 3 · 2^0 = 3 s and 7 give 3 · 2^6 = 192 s. 8 give 384, cut to
    // 300 s, and higher counts are clamped to 8.
    return std::min(3 * std::ldexp(1.0, exponent), longestWaitSeconds);
}

void CodexRuntimeObserver::run()
{
    int failures = 0;
    while (!m_requests.stopped()) {
        // A reconnect request made up to now is met by the attempt that follows, so it is taken
        // before connecting.
        m_requests.takeReconnectRequest();
        double pause = absentSocketWaitSeconds;
        if (!exists(m_socketPath)) {
            reportHealth(CodexRuntimeHealth::unavailable);
        } else {
            reportHealth(CodexRuntimeHealth::connecting);
            const double start = m_options.uptime();
            try {
                connectedRun();
                failures = 0;
                pause = stoppedWaitSeconds;
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                const bool lasted = m_options.uptime() - start > longConnectionSeconds;
                if (isReconnectRequest(error)) {
                    // A requested reconnect is not a failure: no diagnostic, no empty delivery and
                    // no pause. After a short connection the earlier failure count is kept, so
                    // repeated requests do not shorten later waits.
                    if (lasted)
                        failures = 0;
                    pause = 0;
                } else {
                    diagnose(diagnosticText(error));
                    // The empty map withdraws the activity shown from the lost connection.
                    deliver({});
                    reportHealth(healthAfter(error));
                    // A connection of more than 60 s ends the earlier streak, but its own end
                    // still counts as one failure and waits 3 s. A short one after three failures
                    // makes 4 and waits 24 s.
                    failures = lasted ? 1 : failures + 1;
                    pause = reconnectWait(failures);
                }
            }
        }
        if (!wait(pause))
            return;
    }
}

// With 0 seconds it only checks for a stop, so a requested reconnect goes straight on to the next
// attempt.
bool CodexRuntimeObserver::wait(double seconds)
{
    // One wait, not ticks: a Codex user without the desktop app costs no wake-ups between looks.
    if (seconds > 0 && !m_requests.woken())
        m_options.wait(m_requests, seconds);
    return !m_requests.stopped();
}

void CodexRuntimeObserver::connectedRun()
{
    if (!CodexIPCSocket::isSafe(m_socketPath))
        throw CodexIPCError(CodexIPCErrorCase::unsupported);
    FileDescriptor socket = CodexIPCSocket::create();
    try {
        CodexIPCSocket::connect(
            socket.get(), m_socketPath, [this] { return m_requests.stopped(); }, m_options.uptime);
    } catch (...) {
        socket.reset();
        deliver({});
        throw;
    }
    // The connection takes over the descriptor and lives only in this scope, so it is destroyed
    // whether run() returns or throws.
    CodexRuntimeConnection connection(*this, std::move(socket));
    connection.run();
}

void CodexRuntimeObserver::reportHealth(CodexRuntimeHealth health)
{
    const auto report = m_requests.healthToReport(health);
    if (report && m_health)
        m_health(*report);
}

void CodexRuntimeObserver::deliver(const Snapshots& snapshots) const
{
    m_callback(snapshots);
}

void CodexRuntimeObserver::diagnose(const QString& text) const
{
    if (m_diagnostic)
        m_diagnostic(text);
}

} // namespace ferrolune
