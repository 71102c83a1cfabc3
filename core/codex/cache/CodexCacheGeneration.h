#pragma once

#include <QtGlobal>
#include <mutex>

namespace ferrolune {

// The highest generation announced or saved so far; it never goes down. Saves of a lower
// generation are obsolete.
class CodexCacheGeneration final
{
public:
    // Raises the fence to `generation` when that is higher.
    void raise(qint64 generation);
    // Whether a save of `generation` may go ahead; when it may, the fence rises to it.
    bool admit(qint64 generation);
    qint64 current() const;

private:
    mutable std::mutex m_lock;
    qint64 m_current = 0;
};

} // namespace ferrolune
