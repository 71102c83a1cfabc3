#include "app/store/CodexConnection.h"
#include "app/store/Publish.h"
#include "core/codex/CodexReadError.h"

namespace ferrolune {

// The background load of codex-connection.json at construction.

void CodexConnection::loadCache()
{
    setCodexIsRefreshing(true);
    m_task = std::make_shared<TaskCancellation>();
    // Like any task the store starts, it runs once construction has returned: a load that
    // finishes at once must not apply its result inside the constructor.
    QMetaObject::invokeMethod(
        this, [this, task = m_task] { runCacheLoad(QPointer(this), task); }, Qt::QueuedConnection);
}

QCoro::Task<void> CodexConnection::runCacheLoad(QPointer<CodexConnection> self,
                                                std::shared_ptr<TaskCancellation> cancellation)
{
    Q_UNUSED(cancellation)
    // The cache outlives the store while it loads.
    const std::shared_ptr<CodexCacheIO> cache = self->m_cacheIO;
    std::optional<CodexConnectionArchive> archive;
    bool failed = false;
    try {
        archive = co_await cache->load();
    } catch (...) {
        failed = true;
    }
    // A read, its abandonment or the termination since: the result is stale.
    if (!self || self->m_generation != 0)
        co_return;
    if (failed)
        self->failCacheLoad();
    else
        self->applyCacheLoad(std::move(archive));
}

void CodexConnection::applyCacheLoad(std::optional<CodexConnectionArchive> archive)
{
    if (archive) {
        m_archive = std::move(*archive);
        // The quota is read afresh, never shown from the cache.
        m_archive.usage.reset();
        publish(this, m_lastReadAt, m_archive.lastReadAt, &CodexConnection::codexLastReadAtChanged);
        if (m_archive.enabled || !m_archive.sessions.isEmpty())
            Q_EMIT cacheRestored();
    }
    m_cacheLoaded = true;
    setCodexIsRefreshing(false);
    m_task.reset();
    if (m_archive.enabled)
        refreshCodex(true);
}

// The file is kept as it is; while this error stands nothing writes it.
void CodexConnection::failCacheLoad()
{
    m_cacheLoaded = true;
    const QString text = CodexReadError(CodexReadError::Case::invalidArchive).errorDescription();
    m_cacheError = text;
    setCodexConnectionError(text);
    setCodexIsRefreshing(false);
}

} // namespace ferrolune
