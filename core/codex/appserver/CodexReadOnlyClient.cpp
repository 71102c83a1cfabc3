/*
 * Keeps an app-server child and talks to it in JSON, one message per line, over its standard input
 * and output. The constructor launches the child and completes the handshake; after that,
 * request() writes one numbered message and reads lines until the answer with the same number
 * arrives. Requests and idle drains share one buffer, which may hold an unfinished line between
 * calls. Cancellation is polled, so a blocked wait is cut into short slices. Closing is final:
 * later requests and drains fail as disconnected.
 */
#include "core/codex/appserver/CodexReadOnlyClient.h"

#include "core/codex/CodexInstallation.h"
#include "core/codex/CodexSessionID.h"
#include "core/model/Cancelled.h"
#include "core/sessions/common/SessionText.h"
#include "hooksupport/PosixIO.h"
#include "platform/ChildProcess.h"
#include "platform/UptimeClock.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace ferrolune {

namespace {

using Case = CodexReadErrorCase;

constexpr int requestPollMilliseconds = 100;
constexpr double drainSeconds = 0.02;
constexpr int drainReads = 128;
// These three waits add up to the five seconds that closing may spend on a child that does not
// exit.
constexpr double endOfInputWait = 2;
constexpr double terminateWait = 2;
constexpr double killWait = 1;

// This application's environment without Codex's own settings, except where its home is.
QStringList childEnvironment()
{
    QStringList result;
    for (const QString& entry : ChildProcess::currentEnvironment()) {
        // The trailing underscore matters: a variable such as CODEXTRA stays, CODEX_HOME stays by
        // the exception, and other CODEX_ names are dropped.
        if (entry.startsWith(u"CODEX_") && !entry.startsWith(u"CODEX_HOME="))
            continue;
        result.append(entry);
    }
    return result;
}

// Whether input is ready: true, false after the timeout; a poll error disconnects.
bool pollInput(int descriptor, int milliseconds)
{
    pollfd entry{descriptor, POLLIN, 0};
    const int ready = PosixIO::poll(&entry, 1, milliseconds);
    if (ready < 0)
        throw CodexReadError(Case::disconnected);
    return ready > 0;
}

// A whole number when the JSON value is one; the id of a response must be.
std::optional<qint64> integerID(const Json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

} // namespace

CodexReadOnlyClient::CodexReadOnlyClient(std::optional<QString> executable, double timeout,
                                         CancellationProbe cancelled)
    : m_timeout(timeout), m_cancelled(std::move(cancelled))
{
    const QString home = SessionText::systemHome();
    if (!executable) {
        const CodexInstallation installation = CodexInstallation::detect(home);
        if (!installation.executablePath)
            throw installation.unavailableError();
        executable = installation.executablePath;
    }
    // Detection may have taken time, so cancellation is checked once more before a process is
    // started.
    if (m_cancelled && m_cancelled())
        throw Cancelled();

    ChildProcess::Options options;
    options.program = *executable;
    options.arguments = {QStringLiteral("app-server"), QStringLiteral("--stdio"), QStringLiteral("-c"),
                         QStringLiteral("analytics.enabled=false")};
    options.environment = childEnvironment();
    options.workingDirectory = home;
    // A child that ignores the end of its input still goes when the application is killed. The
    // signal comes when the starting thread ends: the overview worker's thread outlives its
    // client.
    options.dieWithParent = true;
    try {
        m_process = std::make_unique<ChildProcess>(options);
    } catch (const std::system_error&) {
        close();
        throw CodexReadError(Case::launchFailed);
    }
    try {
        // The order is fixed: initialize must be answered before the initialized notification is
        // sent. The notification has no id, so no answer is awaited.
        request(CodexReadMethod::initialize,
                Json{{"clientInfo", {{"name", "ferrolune_readonly"}, {"version", "0.1"}}},
                     {"capabilities", {{"experimentalApi", false}}}});
        if (!PosixIO::writeFully(m_process->input(), "{\"method\":\"initialized\"}\n"))
            throw std::system_error(errno, std::generic_category());
    } catch (...) {
        // The destructor does not run when a constructor throws, so the child has to be shut down
        // here.
        close();
        throw;
    }
}

CodexReadOnlyClient::~CodexReadOnlyClient()
{
    close();
}

std::optional<QString> CodexReadOnlyClient::threadID(const QString& sessionID)
{
    return CodexSessionID::threadID(sessionID);
}

void CodexReadOnlyClient::checkCancelled() const
{
    // An empty probe means that this client is never cancelled.
    if (m_cancelled && m_cancelled())
        throw Cancelled();
}

void CodexReadOnlyClient::releaseLargeEmptyBuffer()
{
    // A kept client would otherwise hold its largest answer's memory for its whole life.
    if (m_buffer.isEmpty() && m_buffer.capacity() > readChunkBytes * 4)
        m_buffer = QByteArray();
}

void CodexReadOnlyClient::readOnce()
{
    const qsizetype start = m_buffer.size();
    // The buffer grows by a full chunk and is then cut to what arrived: 1,000 bytes held and 200
    // read go to 66,536 and back to 1,200. A failed read leaves the original 1,000.
    m_buffer.resize(start + readChunkBytes);
    const ssize_t count = PosixIO::readSome(m_process->output(), m_buffer.data() + start, readChunkBytes);
    m_buffer.resize(start + std::max<qsizetype>(count, 0));
    if (count <= 0)
        throw CodexReadError(Case::disconnected);
    if (m_buffer.size() > maximumBufferedBytes)
        throw CodexReadError(Case::responseTooLarge);
}

Json CodexReadOnlyClient::request(CodexReadMethod method, Json params)
{
    checkCancelled();
    if (m_isClosed)
        throw CodexReadError(Case::disconnected);
    // Numbers are not reused within a client, so a late answer to a request that timed out cannot
    // be taken for this one.
    const qint64 identifier = ++m_nextID;
    const Json message{
        {"id", identifier}, {"method", std::string(rawValue(method))}, {"params", std::move(params)}};
    std::string line = dumpJson(message);
    line.push_back('\n');
    if (!PosixIO::writeFully(m_process->input(), line))
        throw CodexReadError(Case::disconnected);

    const double deadline = UptimeClock::uptime() + m_timeout;
    // Marks how much of the buffer is known to hold no line feed, so a large answer arriving in
    // chunks is not searched from the start each time.
    qsizetype searchedTo = 0;
    while (UptimeClock::uptime() < deadline) {
        checkCancelled();
        const qsizetype end = m_buffer.indexOf('\n', searchedTo);
        if (end < 0) {
            searchedTo = m_buffer.size();
            // Waiting at most 100 ms at a time lets the loop notice cancellation and the deadline
            // while the child is silent.
            if (pollInput(m_process->output(), requestPollMilliseconds))
                readOnce();
            continue;
        }
        // This view points into the buffer, so the line must be parsed before it is removed below.
        const std::string_view text(m_buffer.constData(), static_cast<std::size_t>(end));
        Json response;
        try {
            response = parseJson(text);
        } catch (const std::exception&) {
            // A line that is not JSON becomes null and is skipped by the object check, without
            // failing the request.
            response = nullptr;
        }
        m_buffer.remove(0, end + 1);
        releaseLargeEmptyBuffer();
        searchedTo = 0;
        // Notifications without an id and answers to other requests are passed over; the wait goes
        // on under the same deadline.
        if (!response.is_object() || !response.contains("id") || integerID(response["id"]) != identifier)
            continue;
        if (response.contains("error"))
            throw CodexReadError(Case::requestFailed);
        const auto result = response.find("result");
        if (result == response.end() || !result->is_object())
            throw CodexReadError(Case::invalidResponse);
        return std::move(*result);
    }
    throw CodexReadError::requestTimedOut(method);
}

void CodexReadOnlyClient::drainIdleNotifications()
{
    checkCancelled();
    if (m_isClosed || !m_process->running())
        throw CodexReadError(Case::disconnected);
    const double end = UptimeClock::uptime() + drainSeconds;
    for (int reads = 0; UptimeClock::uptime() < end;) {
        const qsizetype lastLineFeed = m_buffer.lastIndexOf('\n');
        // Only complete lines are dropped. An unfinished one stays, since its end is still to come
        // and the next request would otherwise start reading in the middle of it.
        if (lastLineFeed >= 0) {
            m_buffer.remove(0, lastLineFeed + 1);
            releaseLargeEmptyBuffer();
        }
        // The first poll does not wait, so draining a silent child returns at once; after a read,
        // 1 ms is allowed for more.
        if (!pollInput(m_process->output(), reads == 0 ? 0 : 1))
            return;
        readOnce();
        if (++reads == drainReads)
            return;
    }
}

void CodexReadOnlyClient::close()
{
    if (m_isClosed)
        return;
    // Set before the shutdown steps, so a second call, such as the destructor's after an explicit
    // close, does nothing.
    m_isClosed = true;
    if (!m_process)
        return;
    // End of input is the polite request to exit; signals follow only if the child is still there
    // after two seconds, and again after two more.
    m_process->closeInput();
    if (!m_process->waitForExit(endOfInputWait)) {
        m_process->signalGroup(SIGTERM);
        if (!m_process->waitForExit(terminateWait)) {
            m_process->signalGroup(SIGKILL);
            m_process->waitForExit(killWait);
        }
    }
    // Whatever the child started goes with it.
    m_process->reap();
    m_process->closeOutput();
}

} // namespace ferrolune
