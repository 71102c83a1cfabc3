#pragma once

#include "core/model/TaskCancellation.h"
#include "core/servers/LocalServerEndpoint.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <sys/types.h>

namespace ferrolune {

// Finds the development servers listening on local addresses and stops one of them when it is
// provably a runtime of the current user started from a shell. Keeps no state: every call reads
// afresh.
class LocalServerMonitor final
{
public:
    LocalServerMonitor() = delete;

    static inline const QString defaultLsof = QStringLiteral("/usr/bin/lsof");

    // What one look at a process yields.
    struct ProcessIdentity
    {
        pid_t pid = 0;
        uid_t uid = 0;
        QString path;
        QString start;
        std::optional<QString> parentPath;
        std::optional<uid_t> parentUID;
        // Runs apart from us: in another mount namespace, a Flatpak sandbox or a snap, or
        // where that cannot be told.
        bool confined = false;
    };
    using ProcessLookup = std::function<std::optional<ProcessIdentity>(pid_t)>;

    // One complete scan, sorted by port and then process id. Throws LocalServerError
    // (scanUnavailable) or Cancelled; the lsof child always runs to its bounded end.
    static QCoro::Task<QList<LocalServerEndpoint>> scan(QPointer<TaskCancellation> cancellation = {},
                                                        QString lsof = defaultLsof);
    // Re-verifies `endpoint` and sends its process SIGTERM; does not wait for it to end. Throws
    // LocalServerError or Cancelled.
    static QCoro::Task<void> stop(LocalServerEndpoint endpoint, QPointer<TaskCancellation> cancellation = {},
                                  QString lsof = defaultLsof);
    static bool mayStop(uid_t uid, std::optional<uid_t> parentUID, const QString& path,
                        const std::optional<QString>& parentPath, pid_t pid, bool confined);
    // Whether the process runs apart from us (see ProcessIdentity::confined).
    static bool confined(pid_t pid);

    // The blocking body of a scan.
    static QList<LocalServerEndpoint> scanSync(const QString& lsof);
    // Reads lsof's field output ("-Fpcunt") into sorted endpoints.
    static QList<LocalServerEndpoint> parse(QStringView output, const ProcessLookup& lookup, Instant now);
    static std::optional<ProcessIdentity> process(pid_t pid);

    // Bounds of one lsof run.
    static constexpr double deadline = 5;
    static constexpr qsizetype outputLimit = 1048576;
    static constexpr double terminationGrace = 0.3;
};

} // namespace ferrolune
