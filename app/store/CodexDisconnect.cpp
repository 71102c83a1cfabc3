#include "app/store/CodexConnection.h"
#include "core/localization/LuneL.h"

#include <QCoroSignal>

namespace ferrolune {

using namespace Qt::StringLiterals;

// Disconnection, the save that keeps it, and the status line.

void CodexConnection::disconnectCodex()
{
    stopReads();
    startOperation();
    if (m_task)
        m_task->cancel();
    m_task.reset();
    setCodexIsRefreshing(false);
    setCodexIsConnected(false);
    Q_EMIT activityEnded();
    Q_EMIT historyReadAbandoned();
    m_archive.enabled = false;
    m_archive.usage.reset();
    Q_EMIT codexUsageChanged();
    // An unreadable cache file is never written: reading stops for this run only.
    if (m_cacheError)
        return;
    m_disconnectSavePending = true;
    m_disconnectSaveTask = std::make_shared<CodexDisconnectSave>();
    runDisconnectSave(QPointer(this), m_archive, m_generation, m_operationID, m_disconnectSaveTask);
}

QCoro::Task<void> CodexConnection::runDisconnectSave(QPointer<CodexConnection> self,
                                                     CodexConnectionArchive archive, qint64 generation,
                                                     QUuid operation,
                                                     std::shared_ptr<CodexDisconnectSave> job)
{
    const bool saved = co_await persistCodexDisconnect(self, std::move(archive), generation, operation);
    job->finish(saved);
}

QCoro::Task<bool> CodexConnection::persistCodexDisconnect(QPointer<CodexConnection> self,
                                                          CodexConnectionArchive archive, qint64 generation,
                                                          QUuid operation)
{
    if (!self)
        co_return false;
    const std::shared_ptr<CodexCacheIO> cache = self->m_cacheIO;
    bool saved = false;
    bool failed = false;
    try {
        saved = co_await cache->save(std::move(archive), generation);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return false;
    if (self->m_operationID != operation)
        co_return !self->m_disconnectSavePending || self->m_archive.enabled;
    if (failed) {
        self->setCodexConnectionError(LuneL(u"本次已停止读取，但未能保存断开设置。请修复本机存储后重试。"_s));
        self->m_issueCode = u"cacheWriteFailed"_s;
        co_return false;
    }
    if (!saved)
        co_return false;
    self->m_disconnectSavePending = false;
    self->setCodexConnectionError(std::nullopt);
    self->m_issueCode.reset();
    co_return true;
}

QCoro::Task<bool> CodexConnection::flushCodexDisconnect(std::shared_ptr<TaskCancellation> cancellation)
{
    // A cache that failed to load is kept as the user was told: nothing is ever written over it,
    // so there is nothing to flush.
    if (m_cacheError || !m_disconnectSavePending || m_archive.enabled)
        co_return true;
    QPointer self(this);
    if (const std::shared_ptr<CodexDisconnectSave> job = m_disconnectSaveTask; job && !job->finished) {
        co_await qCoro(job.get(), &CodexDisconnectSave::done);
        if (!self)
            co_return false;
    }
    if (cancellation->isCancelled())
        co_return false;
    if (m_disconnectSaveTask && (!m_disconnectSavePending || m_archive.enabled))
        co_return true;
    co_return co_await persistCodexDisconnect(self, m_archive, m_generation, m_operationID);
}

QString CodexConnection::codexConnectionStatus() const
{
    // Paused as the connection card shows it: enabled, while observation is off.
    const ObservationState& observation = m_uses.observation;
    if (m_archive.enabled &&
        (observation.suspended || (!observation.sessionsEnabled && !observation.usageEnabled)))
        return LuneL(u"已暂停 · 保留目录"_s);
    if (m_isRefreshing)
        return LuneL(u"正在读取 Codex"_s);
    if (m_isConnected)
        return m_connectionError ? LuneL(u"已连接 · 部分信息不可用"_s) : LuneL(u"已连接 · 只读"_s);
    if (m_connectionError)
        return LuneL(u"连接暂不可用"_s);
    if (!m_archive.lastReadAt)
        return LuneL(u"尚未连接"_s);
    return LuneL(u"已断开 · 显示已保存内容"_s);
}

} // namespace ferrolune
