#include "app/store/CodexConnection.h"

#include "app/store/DataFile.h"
#include "app/store/Publish.h"
#include "core/codex/appserver/CodexRefreshPolicy.h"
#include "core/localization/LuneL.h"
#include "core/usage/CodexUsageHistoryReader.h"

#include <limits>

namespace ferrolune {

using namespace Qt::StringLiterals;

CodexConnection::CodexConnection(Uses uses, QObject* parent) : QObject(parent), m_uses(std::move(uses)) {}

CodexConnection::~CodexConnection()
{
    if (m_task)
        m_task->cancel();
    stopReads();
}

void CodexConnection::setCodexIsConnected(bool connected)
{
    publish(this, m_isConnected, connected, &CodexConnection::codexIsConnectedChanged);
}

void CodexConnection::setCodexIsRefreshing(bool refreshing)
{
    publish(this, m_isRefreshing, refreshing, &CodexConnection::codexIsRefreshingChanged);
}

void CodexConnection::setCodexConnectionError(std::optional<QString> error)
{
    publish(this, m_connectionError, std::move(error), &CodexConnection::codexConnectionErrorChanged);
}

void CodexConnection::openServices()
{
    m_overviewService = std::make_unique<CodexOverviewService>(m_uses.codexExecutable, 20);
    m_cacheIO =
        m_uses.codexCacheIO
            ? m_uses.codexCacheIO
            : std::make_shared<CodexCacheIO>(dataFile(m_uses.dataDirectory, u"codex-connection.json"_s));
}

bool CodexConnection::archiveEnabled() const
{
    return m_archive.enabled;
}

QList<AgentSession> CodexConnection::archiveSessions() const
{
    return m_archive.sessions;
}

std::optional<UsageSnapshot> CodexConnection::archiveUsage() const
{
    return m_archive.usage;
}

void CodexConnection::clearArchiveUsage()
{
    m_archive.usage.reset();
}

void CodexConnection::abandonRead(bool full)
{
    startOperation();
    if (m_task)
        m_task->cancel();
    m_task.reset();
    setCodexIsRefreshing(false);
    if (full)
        Q_EMIT historyReadAbandoned();
}

std::shared_ptr<TaskCancellation> CodexConnection::beginHistoryRead()
{
    startOperation();
    setCodexIsRefreshing(true);
    m_task = std::make_shared<TaskCancellation>();
    return m_task;
}

QCoro::Task<bool> CodexConnection::saveArchive(CodexConnectionArchive archive)
{
    // The cache outlives the connection while it saves.
    const std::shared_ptr<CodexCacheIO> cache = m_cacheIO;
    co_return co_await cache->save(std::move(archive), m_generation);
}

void CodexConnection::endRead()
{
    setCodexIsRefreshing(false);
    m_task.reset();
}

void CodexConnection::fenceCacheLoad()
{
    ++m_generation;
    m_cacheIO->invalidate(m_generation);
    if (m_task)
        m_task->cancel();
    m_task.reset();
}

void CodexConnection::stopReads()
{
    cancelRetry();
    m_readFailures = 0;
    if (m_overviewService)
        m_overviewService->stop();
}

std::optional<Instant> CodexConnection::lastAttempt() const
{
    return m_lastAttemptAt ? m_lastAttemptAt : m_lastReadAt;
}

void CodexConnection::refreshCodexWhenChanged(double changedInterval, double idleInterval)
{
    if (!archiveEnabled() || m_isRefreshing)
        return;
    const std::optional<CodexStoreSignature> signature =
        CodexStoreSignature::current(CodexUsageHistoryReader::defaultHome(m_uses.environment));
    if (CodexRefreshPolicy::shouldRefreshInBackground(
            lastAttempt(), m_uses.clock.now(), m_uses.observation.refreshInterval, signature,
            m_storeSignatureAfterRead, changedInterval, idleInterval))
        refreshCodex(false);
}

void CodexConnection::refreshCodexIfNeeded()
{
    if (!archiveEnabled() || m_isRefreshing)
        return;
    // Never attempted nor read counts as the distant past.
    const Instant last = lastAttempt().value_or(std::numeric_limits<double>::lowest());
    if (m_uses.clock.now() - last >= m_uses.observation.refreshInterval)
        refreshCodex(false);
}

void CodexConnection::markCacheWritePending()
{
    setCodexConnectionError(LuneL(u"断开设置仍在保存，已保留应用运行。请稍后重试退出。"_s));
    m_issueCode = u"cacheWritePending"_s;
}

} // namespace ferrolune
