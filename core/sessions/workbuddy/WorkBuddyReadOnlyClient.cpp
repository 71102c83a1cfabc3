#include "core/sessions/workbuddy/WorkBuddyReadOnlyClient.h"

#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/ReadOnlySQLite.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/workbuddy/WorkBuddyReadError.h"
#include "core/sessions/workbuddy/WorkBuddyRows.h"
#include "platform/DesktopApplications.h"

#include <system_error>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// No Linux build of WorkBuddy is known; this is the entry its package would install.
const QString applicationID = u"com.tencent.workbuddy"_s;

} // namespace

QString WorkBuddyReadOnlyClient::defaultDatabaseURL()
{
    const QString home = SessionText::systemHome();
    return PosixFile::resolved(home).value_or(home) + u"/.workbuddy/workbuddy.db"_s;
}

std::optional<QString> WorkBuddyReadOnlyClient::applicationURL()
{
    return DesktopApplications::entry(applicationID);
}

std::optional<Instant> WorkBuddyReadOnlyClient::applicationLaunchedAt()
{
    const auto entry = applicationURL();
    if (!entry)
        return std::nullopt;
    const auto unixSeconds = DesktopApplications::launchedAt(*entry);
    if (!unixSeconds)
        return std::nullopt;
    return instantFromUnix(*unixSeconds);
}

QString WorkBuddyReadOnlyClient::defaultCopyRoot()
{
    return ReadOnlySQLite::defaultCopyRoot();
}

WorkBuddyReadSnapshot WorkBuddyReadOnlyClient::readSnapshot(const QString& databaseURL,
                                                            std::optional<Instant> applicationLaunchedAt,
                                                            Instant now, const QString& copyRoot)
{
    return readWith(databaseURL, applicationLaunchedAt, now, copyRoot, {});
}

QList<AgentSession> WorkBuddyReadOnlyClient::read(const QString& databaseURL,
                                                  const std::function<void()>& beforeValidation,
                                                  const QString& copyRoot)
{
    return readWith(databaseURL, std::nullopt, currentInstant(), copyRoot, beforeValidation).sessions;
}

WorkBuddyReadSnapshot WorkBuddyReadOnlyClient::readWith(const QString& databaseURL,
                                                        std::optional<Instant> applicationLaunchedAt,
                                                        Instant now, const QString& copyRoot,
                                                        const std::function<void()>& beforeValidation)
{
    using Case = WorkBuddyReadError::Case;
    if (PosixFile::passesThroughLink(databaseURL) || !PosixFile::exists(databaseURL) ||
        ::access(nativePath(databaseURL).constData(), R_OK) != 0)
        throw WorkBuddyReadError(Case::unavailable);
    try {
        return ReadOnlySQLite::read(databaseURL, copyRoot, [&](sqlite3* handle) {
            WorkBuddyReadSnapshot snapshot = WorkBuddyRows::read(handle, applicationLaunchedAt, now);
            if (beforeValidation)
                beforeValidation();
            return snapshot;
        });
    } catch (const WorkBuddyReadError&) {
        throw;
    } catch (const std::exception&) {
        throw WorkBuddyReadError(Case::invalidDatabase);
    }
}

} // namespace ferrolune
