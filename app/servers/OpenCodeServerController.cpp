/*
 * Polls one local server in a coroutine and turns its snapshots into published version, session
 * rows, evidence and error text. Polling needs both an active observer and a connected client;
 * configure() and connectTo() each try start(), so they may come in either order. Stopping raises
 * a generation number, by which a suspended poll learns that it was replaced. A good read goes
 * through accept(); a failed one goes through markUnknown(), which keeps the rows but withdraws
 * what was known of their phases.
 */
#include "app/servers/OpenCodeServerController.h"

#include "core/model/Cancelled.h"
#include "core/servers/OpenCodeServerError.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

constexpr double pollInterval = 5;
constexpr double longestBackOff = 60;
// Bounds the failure count and with it the exponent: the fifth step would be 80, already above the
// longest wait.
constexpr int backOffSteps = 5;

} // namespace

OpenCodeServerController::OpenCodeServerController(std::shared_ptr<OpenCodeServerTransport> transport,
                                                   StoreClock& clock, QObject* parent,
                                                   double evidenceLifetime)
    : m_transport(std::move(transport)), m_clock(clock), m_evidenceLifetime(evidenceLifetime)
{
    setParent(parent);
}

OpenCodeServerController::~OpenCodeServerController()
{
    // A suspended poll has its own client and cancellation object, so it can wind down after the
    // controller is gone.
    cancelPolling();
}

QString OpenCodeServerController::message(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OpenCodeServerError& error) {
        switch (error.reason()) {
        case OpenCodeServerError::Case::invalidAddress:
            return u"请输入带端口的本机 HTTP 地址，例如 http://127.0.0.1:4096；不接受远程主机或附加路径。"_s;
        case OpenCodeServerError::Case::authentication:
            return u"本机服务拒绝认证，请确认服务密码。"_s;
        case OpenCodeServerError::Case::unsupportedVersion:
            return u"此 OpenCode 服务版本不在支持范围内（1.x 需 1.18.29 及以上，2.x 需 2.0.27 及以上），已停止读取会话。"_s;
        case OpenCodeServerError::Case::invalidResponse:
            return u"官方服务返回格式不兼容，保留上次目录并将状态标为未知。"_s;
        case OpenCodeServerError::Case::unavailable:
            break;
        }
    } catch (...) {
    }
    // Reached both for an unavailable server and for exceptions of other types.
    return u"本机服务不可用，保留上次目录并将状态标为未知。恢复后会重试。"_s;
}

void OpenCodeServerController::cancelPolling()
{
    ++m_generation;
    if (m_cancellation) {
        m_cancellation->cancel();
        m_cancellation.reset();
    }
}

void OpenCodeServerController::connectTo(const QString& address, OpenCodeServerProtocol dialect,
                                         const QString& password)
{
    std::optional<OpenCodeServerClient> client;
    try {
        // Built before the old connection is dropped, since the constructor can throw and
        // disconnect() would already have cleared the client and rows.
        client.emplace(address, dialect, password, m_transport);
    } catch (...) {
        m_error = message(std::current_exception());
        Q_EMIT publishedChanged();
        return;
    }
    disconnect();
    m_client = std::move(client);
    m_enabled = true;
    Q_EMIT publishedChanged();
    start();
}

void OpenCodeServerController::disconnect()
{
    // `m_active` is left alone here, so the next connectTo() starts polling at once if observation
    // is still wanted.
    cancelPolling();
    m_client.reset();
    m_enabled = false;
    m_version.reset();
    m_error.reset();
    m_sessionRows.clear();
    m_activityEvidence.reset();
    Q_EMIT publishedChanged();
    Q_EMIT changed();
}

void OpenCodeServerController::configure(bool active)
{
    // Repeating the same value must not restart a poll that is running or reset its back-off.
    if (active == m_active)
        return;
    m_active = active;
    cancelPolling();
    if (active) {
        start();
        return;
    }
    // Without polling nothing confirms the phases any more, so they become unknown, while rows and
    // version stay.
    markUnknown();
    Q_EMIT changed();
}

void OpenCodeServerController::start()
{
    if (!m_active || !m_enabled || !m_client)
        return;
    m_cancellation = std::make_shared<TaskCancellation>();
    // The client is copied into the coroutine, so disconnect() can clear `m_client` during a read.
    poll(this, *m_client, m_generation, m_cancellation);
}

bool OpenCodeServerController::current(quint64 generation) const
{
    return generation == m_generation && m_active && m_enabled;
}

QCoro::Task<void> OpenCodeServerController::poll(QPointer<OpenCodeServerController> self,
                                                 OpenCodeServerClient client, quint64 generation,
                                                 std::shared_ptr<TaskCancellation> cancellation)
{
    std::optional<OpenCodeServerSnapshot> previous;
    int failures = 0;
    for (;;) {
        if (cancellation->isCancelled() || !self)
            co_return;
        // Taken from `self` while it is known to exist; the sleep below then needs no controller,
        // only a clock that is still alive.
        StoreClock& clock = self->m_clock;
        // Taken before the read, so the evidence is dated from the request and a slow answer does
        // not look newer than it is.
        const Instant startedAt = clock.now();
        const double uptime = clock.uptime();
        double wait = pollInterval;
        try {
            OpenCodeServerSnapshot snapshot =
                co_await client.snapshot(previous, uptime, QPointer<TaskCancellation>(cancellation.get()));
            // The controller may have been destroyed or reconnected during the read, so `self` is
            // tested before it is used.
            if (!self || !self->current(generation) || cancellation->isCancelled())
                co_return;
            self->accept(snapshot, startedAt);
            previous = std::move(snapshot);
            failures = 0;
        } catch (const Cancelled&) {
            co_return;
        } catch (...) {
            if (!self || !self->current(generation))
                co_return;
            // The next read starts without an earlier snapshot to build on.
            previous.reset();
            if (cancellation->isCancelled())
                co_return;
            const QString text = message(std::current_exception());
            // The same failure again is not published twice; changed() follows only if there was
            // still something to withdraw.
            if (self->m_error == text) {
                if (self->markUnknown())
                    Q_EMIT self->changed();
            } else {
                self->m_error = text;
                self->markUnknown();
                Q_EMIT self->publishedChanged();
                Q_EMIT self->changed();
            }
            // Successive failures wait 5, 10, 20 and 40, then 80 cut to 60. The count stays at 5
            // from there on, and a good read sets it back to 0.
            failures = std::min(failures, backOffSteps - 1) + 1;
            wait = std::min(pollInterval * std::pow(2.0, failures - 1), longestBackOff);
        }
        // Not in the condition: GCC 12 miscompiles a co_await there.
        const bool slept = co_await clock.sleep(wait, cancellation);
        if (!slept)
            co_return;
    }
}

void OpenCodeServerController::accept(const OpenCodeServerSnapshot& snapshot, Instant startedAt)
{
    const Instant now = m_clock.now();
    // The smaller time is used so that a clock set back during the read cannot date the evidence
    // in the future.
    const OpenCodeActivityEvidence evidence =
        OpenCodeActivityEvidence::make(snapshot.sessions, std::min(now, startedAt), m_evidenceLifetime);
    // This and the comparisons below need the old values, so they come before the assignments.
    const bool lapsed = m_activityEvidence && !m_activityEvidence->isFresh(now);
    const bool anyRunning = std::any_of(evidence.phases.begin(), evidence.phases.end(),
                                        [](SessionPhase phase) { return phase == SessionPhase::running; });
    // Unchanged rows would emit nothing, yet a running session whose evidence had expired counts
    // again now, so listeners have to be told.
    const bool revived = lapsed && anyRunning && evidence.isFresh(now);
    const bool versionChanged =
        m_version != snapshot.version || m_versionVerified != snapshot.isVerifiedVersion;
    const bool rowsChanged = m_sessionRows != snapshot.sessions;
    const bool errorShown = m_error.has_value();
    m_version = snapshot.version;
    m_versionVerified = snapshot.isVerifiedVersion;
    if (rowsChanged)
        m_sessionRows = snapshot.sessions;
    m_error.reset();
    m_activityEvidence = evidence;
    if (versionChanged || errorShown)
        Q_EMIT publishedChanged();
    if (versionChanged || rowsChanged || errorShown || revived)
        Q_EMIT changed();
}

// Returns whether anything was withdrawn. Evidence alone is enough: with all rows already unknown,
// the result is true the first time and false after that.
bool OpenCodeServerController::markUnknown()
{
    const bool hadEvidence = m_activityEvidence.has_value();
    m_activityEvidence.reset();
    const bool known = std::any_of(m_sessionRows.begin(), m_sessionRows.end(), [](const AgentSession& row) {
        return row.phase != SessionPhase::unknown;
    });
    if (!known)
        return hadEvidence;
    for (AgentSession& row : m_sessionRows)
        row.phase = SessionPhase::unknown;
    return true;
}

} // namespace ferrolune
