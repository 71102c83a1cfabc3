/*
 * Keeps a generation number that only rises, with a mutex around each access so that threads can
 * share it.
 */
#include "core/codex/cache/CodexCacheGeneration.h"

#include <algorithm>

namespace ferrolune {

void CodexCacheGeneration::raise(qint64 generation)
{
    const std::lock_guard lock(m_lock);
    m_current = std::max(m_current, generation);
}

bool CodexCacheGeneration::admit(qint64 generation)
{
    const std::lock_guard lock(m_lock);
    // With the fence at 5, a save of 4 is refused and another of 5 passes.
    if (generation < m_current)
        return false;
    m_current = generation;
    return true;
}

qint64 CodexCacheGeneration::current() const
{
    const std::lock_guard lock(m_lock);
    return m_current;
}

} // namespace ferrolune
