#pragma once

#include "core/sessions/gate/DirectoryReadGateWatches.h"

#include <QList>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <optional>
#include <sys/types.h>

namespace ferrolune {

// Lets a periodic directory reader skip its read while nothing below its roots changed
// since the last complete read. Used by one caller at a time.
class DirectoryReadGate final
{
public:
    struct Ticket
    {
        std::uint64_t revision = 0;
        double time = 0;
        friend bool operator==(const Ticket&, const Ticket&) = default;
    };

    // `fallback` seconds (at least 1) after the last read a read is due anyway. `watchLimit`
    // caps the directories this gate may watch; past it the gate reads every time.
    DirectoryReadGate(QStringList paths, double fallback,
                      std::size_t watchLimit = std::numeric_limits<std::size_t>::max());
    ~DirectoryReadGate();
    DirectoryReadGate(const DirectoryReadGate&) = delete;
    DirectoryReadGate& operator=(const DirectoryReadGate&) = delete;

    // A ticket when the caller must read; nothing when the read can be skipped. `now` is
    // monotonic seconds.
    std::optional<Ticket> begin(bool force, double now);
    // The read begun with `ticket` succeeded.
    void complete(const Ticket& ticket);

private:
    struct Root
    {
        QString path;
        dev_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t seconds = 0;
        std::int64_t nanos = 0;
        friend bool operator==(const Root&, const Root&) = default;
    };

    // Whether a live watch covers the current roots; `live` is what the shared watches said.
    bool refreshRoots(bool live, double now);

    QStringList m_paths;
    DirectoryReadGateWatches& m_watches;
    DirectoryReadGateWatches::Id m_id;
    bool m_watching = false;
    QList<Root> m_roots;
    std::optional<std::uint64_t> m_cleanRevision;
    double m_lastRead = 0;
    double m_retryAt = 0;
    double m_fallback;
    std::size_t m_watchLimit;
};

} // namespace ferrolune
