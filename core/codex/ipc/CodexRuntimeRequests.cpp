#include "core/codex/ipc/CodexRuntimeRequests.h"

#include "core/codex/CodexSessionID.h"

namespace ferrolune {

void CodexRuntimeRequests::configure(const QStringList& sessionIDs, const QStringList& rearmIDs)
{
    QStringList requested;
    for (const QString& id : sessionIDs) {
        if (requested.size() == maximumFollows)
            break;
        if (CodexSessionID::threadID(id))
            requested.append(id);
    }
    const std::lock_guard lock(m_mutex);
    m_requested = requested;
    for (const QString& id : rearmIDs) {
        if (m_requested.contains(id))
            m_rearm.insert(id);
    }
}

bool CodexRuntimeRequests::stop()
{
    const std::lock_guard lock(m_mutex);
    return !std::exchange(m_stopped, true);
}

void CodexRuntimeRequests::requestReconnect()
{
    const std::lock_guard lock(m_mutex);
    if (!m_stopped)
        m_reconnectRequested = true;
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

CodexRuntimeRequests::Configuration CodexRuntimeRequests::configuration()
{
    const std::lock_guard lock(m_mutex);
    return {m_requested, std::exchange(m_rearm, {}), m_stopped};
}

std::optional<CodexRuntimeHealth> CodexRuntimeRequests::healthToReport(CodexRuntimeHealth health)
{
    const std::lock_guard lock(m_mutex);
    if (m_stopped)
        health = CodexRuntimeHealth::stopped;
    if (m_lastHealth == health)
        return std::nullopt;
    m_lastHealth = health;
    return health;
}

} // namespace ferrolune
