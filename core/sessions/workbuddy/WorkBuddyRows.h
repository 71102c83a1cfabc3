#pragma once

#include "core/sessions/workbuddy/WorkBuddyReadSnapshot.h"
#include "hooksupport/Instant.h"

#include <optional>

struct sqlite3;

namespace ferrolune {

// The query over WorkBuddy's sessions table, on an open connection: every row checked,
// one bad row fails the whole read with WorkBuddyReadError.
class WorkBuddyRows
{
public:
    WorkBuddyRows() = delete;

    static WorkBuddyReadSnapshot read(sqlite3* handle, std::optional<Instant> applicationLaunchedAt,
                                      Instant now);
};

} // namespace ferrolune
