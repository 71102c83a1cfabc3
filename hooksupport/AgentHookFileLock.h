#pragma once

#include "hooksupport/FileDescriptor.h"

namespace ferrolune {

// An exclusive advisory lock held on an open lock file of the hook data root; letting the
// object go unlocks and closes. The lock also vanishes with the process.
class AgentHookFileLock final
{
public:
    // Takes over `descriptor`, on which this process already holds the lock.
    explicit AgentHookFileLock(FileDescriptor descriptor) : m_descriptor(std::move(descriptor)) {}
    ~AgentHookFileLock();
    AgentHookFileLock(AgentHookFileLock&&) noexcept = default;
    AgentHookFileLock& operator=(AgentHookFileLock&& other) noexcept;
    AgentHookFileLock(const AgentHookFileLock&) = delete;
    AgentHookFileLock& operator=(const AgentHookFileLock&) = delete;

    int descriptor() const { return m_descriptor.get(); }

private:
    void unlock();

    FileDescriptor m_descriptor;
};

} // namespace ferrolune
