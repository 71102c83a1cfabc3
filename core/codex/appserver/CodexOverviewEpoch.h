#pragma once

#include <QtGlobal>
#include <mutex>

namespace ferrolune {

// The overview service's epoch: stopping the service advances it, and every read or client
// probe of an earlier epoch ends in Cancelled. Safe from any thread.
class CodexOverviewEpoch final
{
public:
    quint64 value() const
    {
        const std::lock_guard lock(m_lock);
        return m_value;
    }
    void advance()
    {
        const std::lock_guard lock(m_lock);
        ++m_value;
    }

private:
    mutable std::mutex m_lock;
    quint64 m_value = 0;
};

} // namespace ferrolune
