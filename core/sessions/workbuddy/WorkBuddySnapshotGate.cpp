#include "core/sessions/workbuddy/WorkBuddySnapshotGate.h"

#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/workbuddy/WorkBuddyReadError.h"
#include "core/sessions/workbuddy/WorkBuddyReadOnlyClient.h"

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

void append(WorkBuddySnapshotGate::Signature& signature, const struct stat& status)
{
    signature.insert(
        signature.end(),
        {static_cast<std::int64_t>(status.st_dev), static_cast<std::int64_t>(status.st_ino),
         static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
         static_cast<std::int64_t>(status.st_mtim.tv_nsec), static_cast<std::int64_t>(status.st_ctim.tv_sec),
         static_cast<std::int64_t>(status.st_ctim.tv_nsec)});
}

} // namespace

std::optional<WorkBuddySnapshotGate::Signature> WorkBuddySnapshotGate::signature(const QString& databaseURL)
{
    Signature result;
    struct stat status
    {};
    if (::lstat(nativePath(databaseURL).constData(), &status) != 0)
        return std::nullopt;
    append(result, status);
    if (::lstat(nativePath(databaseURL + u"-wal"_s).constData(), &status) == 0)
        append(result, status);
    else if (errno == ENOENT)
        result.push_back(0);
    else
        return std::nullopt;
    return result;
}

WorkBuddySnapshotGate::Reader WorkBuddySnapshotGate::defaultReader()
{
    return [](const QString& database, std::optional<Instant> launchedAt, Instant now) {
        return WorkBuddyReadOnlyClient::readSnapshot(database, launchedAt, now);
    };
}

WorkBuddyReadSnapshot WorkBuddySnapshotGate::readLocked(const QString& databaseURL,
                                                        const std::optional<Signature>& signature,
                                                        std::optional<Instant> launch, Instant now,
                                                        const Reader& reader)
{
    try {
        WorkBuddyReadSnapshot snapshot = reader(databaseURL, launch, now);
        if (signature)
            m_last = Last{databaseURL, *signature, launch, snapshot};
        else
            m_last.reset();
        return snapshot;
    } catch (...) {
        m_last.reset();
        throw;
    }
}

WorkBuddyReadSnapshot WorkBuddySnapshotGate::read(const QString& databaseURL,
                                                  std::optional<Instant> applicationLaunchedAt, Instant now,
                                                  const Reader& reader)
{
    WorkBuddyReadSnapshot result;
    {
        const std::lock_guard guard(m_lock);
        const auto current = signature(databaseURL);
        if (current && m_last && m_last->database == databaseURL && m_last->signature == *current &&
            m_last->launch == applicationLaunchedAt)
            result = m_last->snapshot;
        else
            result = readLocked(databaseURL, current, applicationLaunchedAt, now, reader);
    }
    for (auto& activity : result.activities)
        activity.observedAt = now;
    return result;
}

QList<AgentSession> WorkBuddySnapshotGate::readDirectory(const QString& databaseURL, Instant now, bool force,
                                                         const Reader& reader)
{
    const std::lock_guard guard(m_lock);
    if (PosixFile::passesThroughLink(databaseURL)) {
        m_last.reset();
        throw WorkBuddyReadError(WorkBuddyReadError::Case::unavailable);
    }
    const auto current = signature(databaseURL);
    if (!force && current && m_last && m_last->database == databaseURL && m_last->signature == *current)
        return m_last->snapshot.sessions;
    return readLocked(databaseURL, current, std::nullopt, now, reader).sessions;
}

} // namespace ferrolune
