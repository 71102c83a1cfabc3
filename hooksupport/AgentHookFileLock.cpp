/*
 * Releases a held file lock when its owner is destroyed or takes over another.
 */
#include "hooksupport/AgentHookFileLock.h"

#include <sys/file.h>

namespace ferrolune {

AgentHookFileLock::~AgentHookFileLock()
{
    unlock();
}

AgentHookFileLock& AgentHookFileLock::operator=(AgentHookFileLock&& other) noexcept
{
    if (this != &other) {
        unlock();
        m_descriptor = std::move(other.m_descriptor);
    }
    return *this;
}

void AgentHookFileLock::unlock()
{
    // Unlocking explicitly frees the lock even while a forked child still has the descriptor open.
    if (m_descriptor.valid())
        ::flock(m_descriptor.get(), LOCK_UN);
    m_descriptor.reset();
}

} // namespace ferrolune
