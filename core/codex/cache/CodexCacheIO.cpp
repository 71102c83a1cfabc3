/*
 * Runs loads and saves of the archive as jobs on one serial queue.
 */
#include "core/codex/cache/CodexCacheIO.h"

namespace ferrolune {

CodexCacheIO::CodexCacheIO(QString fileURL, BeforeSave beforeSave)
    : m_repository(std::move(fileURL)), m_beforeSave(std::move(beforeSave))
{}

QCoro::Task<std::optional<CodexConnectionArchive>> CodexCacheIO::load()
{
    return m_queue.submit([repository = m_repository] { return repository.load(); });
}

QCoro::Task<bool> CodexCacheIO::save(CodexConnectionArchive archive, qint64 generation)
{
    return m_queue.submit([this, archive = std::move(archive), generation] {
        if (m_beforeSave)
            m_beforeSave();
        // Checked when the job runs, not when it is submitted, so an invalidate with a higher
        // generation still stops a waiting save.
        if (!m_generationFence.admit(generation))
            return false;
        m_repository.save(archive);
        return true;
    });
}

} // namespace ferrolune
