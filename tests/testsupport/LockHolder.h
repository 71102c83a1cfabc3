#pragma once

#include <string>
#include <sys/types.h>

namespace ferrolune::test {

// Another process holding an exclusive flock on a file for as long as the object lives:
// how tests make a lock of the hook data root busy from outside.
class LockHolder
{
public:
    // Returns once the child holds the lock on `path` (created when missing).
    explicit LockHolder(const std::string& path);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    pid_t m_child = -1;
    int m_release = -1;
};

} // namespace ferrolune::test
