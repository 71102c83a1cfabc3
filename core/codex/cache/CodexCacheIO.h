#pragma once

#include "core/codex/CodexSerialQueue.h"
#include "core/codex/cache/CodexCacheGeneration.h"
#include "core/codex/cache/CodexConnectionRepository.h"

#include <QCoroTask>
#include <functional>

namespace ferrolune {

// Loads and saves the Codex connection cache one operation at a time on a thread of its own,
// and drops saves that a newer operation made obsolete.
class CodexCacheIO final
{
public:
    // Runs on the cache's thread before each save's fence check.
    using BeforeSave = std::function<void()>;

    explicit CodexCacheIO(QString fileURL, BeforeSave beforeSave = {});
    CodexCacheIO(const CodexCacheIO&) = delete;
    CodexCacheIO& operator=(const CodexCacheIO&) = delete;

    QCoro::Task<std::optional<CodexConnectionArchive>> load();
    // True when written, false when dropped as older than the fence (nothing written). A failed
    // write keeps the fence it raised.
    QCoro::Task<bool> save(CodexConnectionArchive archive, qint64 generation);
    // Raises the fence at once, from any thread, without waiting for the cache's thread.
    void invalidate(qint64 generation) { m_generationFence.raise(generation); }

    qint64 fence() const { return m_generationFence.current(); }

private:
    CodexConnectionRepository m_repository;
    CodexCacheGeneration m_generationFence;
    BeforeSave m_beforeSave;
    // Last, so its thread ends before the state it uses goes.
    CodexSerialQueue m_queue;
};

} // namespace ferrolune
