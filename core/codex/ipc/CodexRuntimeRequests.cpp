/*
 * Passes requests between threads through fields guarded by one mutex. The setters replace or
 * collect state, and two of them notify the condition variable; the takers exchange the state for
 * its empty value, so requests repeated before a take merge into one. The stop flag is never
 * cleared and outranks later reconnect requests and health values.
 */
#include "core/codex/ipc/CodexRuntimeRequests.h"

#include "core/codex/CodexSessionID.h"

#include <chrono>

namespace ferrolune {

void CodexRuntimeRequests::configure(const QStringList& sessionIDs, const QStringList& rearmIDs)
{
    QStringList requested;
    for (const QString& id : sessionIDs) {
        // The limit counts accepted ids, so an invalid one takes no place.
        if (requested.size() == maximumFollows)
            break;
        if (CodexSessionID::threadID(id))
            requested.append(id);
    }
    const std::lock_guard lock(m_mutex);
    m_requested = requested;
    // Re-arms add up over several calls until configuration() takes them.
    for (const QString& id : rearmIDs) {
        if (m_requested.contains(id))
            m_rearm.insert(id);
    }
}

bool CodexRuntimeRequests::stop()
{
    bool first = false;
    {
        const std::lock_guard lock(m_mutex);
        first = !std::exchange(m_stopped, true);
    }
    m_wake.notify_all();
    return first;
}

void CodexRuntimeRequests::requestReconnect()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_reconnectRequested = true;
    }
    m_wake.notify_all();
}

bool CodexRuntimeRequests::stopped() const
{
    const std::lock_guard lock(m_mutex);
    return m_stopped;
}

bool CodexRuntimeRequests::takeReconnectRequest()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_reconnectRequested, false);
}

void CodexRuntimeRequests::waitForWake(double seconds)
{
    std::unique_lock lock(m_mutex);
    // The predicate is tested before sleeping, so an earlier request returns at once. The
    // reconnect flag stays set here: until takeReconnectRequest() runs, further waits end
    // immediately.
    m_wake.wait_for(lock, std::chrono::duration<double>(seconds),
                    [this] { return m_stopped || m_reconnectRequested; });
}

bool CodexRuntimeRequests::woken() const
{
    const std::lock_guard lock(m_mutex);
    return m_stopped || m_reconnectRequested;
}

CodexRuntimeRequests::Configuration CodexRuntimeRequests::configuration()
{
    const std::lock_guard lock(m_mutex);
    return {m_requested, std::exchange(m_rearm, {}), m_stopped};
}

std::optional<CodexRuntimeHealth> CodexRuntimeRequests::healthToReport(CodexRuntimeHealth health)
{
    const std::lock_guard lock(m_mutex);
    // Replaced before the comparison, so repeated reports after a stop yield `stopped` at most
    // once.
    if (m_stopped)
        health = CodexRuntimeHealth::stopped;
    if (m_lastHealth == health)
        return std::nullopt;
    m_lastHealth = health;
    return health;
}

} // namespace ferrolune
