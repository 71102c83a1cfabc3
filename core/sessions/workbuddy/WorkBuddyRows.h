#pragma once

#include "core/sessions/workbuddy/WorkBuddyReadSnapshot.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <optional>

struct sqlite3;

namespace ferrolune {

// The query over WorkBuddy's sessions table, on an open connection: every row checked,
// one bad row fails the whole read with WorkBuddyReadError.
class WorkBuddyRows
{
public:
    WorkBuddyRows() = delete;

    // The prefix of the ids of the sessions read from WorkBuddy, before WorkBuddy's own id.
    static inline const QString sessionIDPrefix = QStringLiteral("workbuddy-local:");

    static WorkBuddyReadSnapshot read(sqlite3* handle, std::optional<Instant> applicationLaunchedAt,
                                      Instant now);
};

} // namespace ferrolune
