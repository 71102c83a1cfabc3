#pragma once

#include "core/model/AgentSession.h"
#include "core/sessions/workbuddy/WorkBuddyReadSnapshot.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace ferrolune {

// Serves the last WorkBuddy read again while neither the database, its write-ahead log nor
// the application's launch changed, so the log is not copied on every refresh.
class WorkBuddySnapshotGate final
{
public:
    using Reader = std::function<WorkBuddyReadSnapshot(const QString& database,
                                                       std::optional<Instant> launchedAt, Instant now)>;
    using Signature = std::vector<std::int64_t>;

    WorkBuddySnapshotGate() = default;
    WorkBuddySnapshotGate(const WorkBuddySnapshotGate&) = delete;
    WorkBuddySnapshotGate& operator=(const WorkBuddySnapshotGate&) = delete;

    // Sessions and activities; every activity counts as observed at `now`.
    WorkBuddyReadSnapshot read(const QString& databaseURL, std::optional<Instant> applicationLaunchedAt,
                               Instant now, const Reader& reader = defaultReader());
    // Sessions only; the launch date is not compared, `force` always reads.
    QList<AgentSession> readDirectory(const QString& databaseURL, Instant now, bool force,
                                      const Reader& reader = defaultReader());

    // The lstat fields of the database and of its "-wal" (a single 0 when there is none);
    // nothing when the database is missing or either cannot be examined.
    static std::optional<Signature> signature(const QString& databaseURL);
    static Reader defaultReader();

private:
    struct Last
    {
        QString database;
        Signature signature;
        std::optional<Instant> launch;
        WorkBuddyReadSnapshot snapshot;
    };

    WorkBuddyReadSnapshot readLocked(const QString& databaseURL, const std::optional<Signature>& signature,
                                     std::optional<Instant> launch, Instant now, const Reader& reader);

    std::mutex m_lock;
    std::optional<Last> m_last;
};

} // namespace ferrolune
