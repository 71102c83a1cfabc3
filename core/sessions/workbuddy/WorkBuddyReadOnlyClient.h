#pragma once

#include "core/model/AgentSession.h"
#include "core/sessions/workbuddy/WorkBuddyReadSnapshot.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace ferrolune {

// Reads WorkBuddy's conversation database, read-only, into sessions and their live activity.
// Every failure is a WorkBuddyReadError; nothing is returned partially.
class WorkBuddyReadOnlyClient
{
public:
    WorkBuddyReadOnlyClient() = delete;

    // ~/.workbuddy/workbuddy.db under the real path of the home, so a system-made link to
    // the home does not make the database look linked.
    static QString defaultDatabaseURL();
    // The installed application's desktop entry, when there is one.
    static std::optional<QString> applicationURL();
    // When the installed application was launched, while it runs.
    static std::optional<Instant> applicationLaunchedAt();

    // The sessions and, with a launch date, each session's activity. Private copies of a
    // live database go under `copyRoot`.
    static WorkBuddyReadSnapshot readSnapshot(const QString& databaseURL,
                                              std::optional<Instant> applicationLaunchedAt, Instant now,
                                              const QString& copyRoot = defaultCopyRoot());
    // The sessions only; `beforeValidation` runs after the last row, before the read is
    // checked and closed, and an error it throws ends the read.
    static QList<AgentSession> read(const QString& databaseURL,
                                    const std::function<void()>& beforeValidation = {},
                                    const QString& copyRoot = defaultCopyRoot());

private:
    static QString defaultCopyRoot();
    static WorkBuddyReadSnapshot readWith(const QString& databaseURL,
                                          std::optional<Instant> applicationLaunchedAt, Instant now,
                                          const QString& copyRoot,
                                          const std::function<void()>& beforeValidation);
};

} // namespace ferrolune
