#include "app/store/CodexConnection.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/SessionSources.h"

#include <QCoroTimer>

namespace ferrolune {

// The background load of codex-connection.json at construction.

void CodexConnection::loadCache()
{
    setCodexIsRefreshing(true);
    m_task = std::make_shared<TaskCancellation>();
    runCacheLoad(QPointer(this), m_task);
}

QCoro::Task<void> CodexConnection::runCacheLoad(QPointer<CodexConnection> self,
                                                std::shared_ptr<TaskCancellation> cancellation)
{
    // STEP(codex cache): awaits codexCacheIO.load() on the cache's own thread once the cache has
    // landed; until then the load finds no file after one turn of the event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    Q_UNUSED(cancellation)
    // A read, its abandonment or the termination since: the result is stale.
    if (!self || self->m_generation != 0)
        co_return;
    self->applyCacheLoad();
}

void CodexConnection::applyCacheLoad()
{
    m_cacheLoaded = true;
    setCodexIsRefreshing(false);
    m_task.reset();
    if (m_archiveEnabled)
        refreshCodex(true);
}

} // namespace ferrolune
