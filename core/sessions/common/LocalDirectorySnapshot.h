#pragma once

#include "core/model/AgentSession.h"
#include "hooksupport/Instant.h"

#include <QList>

namespace ferrolune {

// What one read of an agent's session store found.
struct LocalDirectorySnapshot
{
    QList<AgentSession> sessions;
    // Candidates looked at that yielded no session.
    int skippedFiles = 0;
    // Of those, the logs read whole that hold no conversation (only a summary, a subtask's record,
    // no working directory): nothing of them was left unread. Readers that cannot tell leave 0.
    int emptyFiles = 0;
    // The read stopped before seeing everything.
    bool limited = false;
    Instant readAt = 0;
    // On a partial read, the consumer keeps cached sessions this one does not list.
    bool retainMissingCachedSessionsOnPartialRead = true;

    // Orders the sessions newest first, keeping the order of equal times.
    void sortNewestFirst();
    // Keeps the first `limit` sessions; more than that makes the snapshot limited.
    void keepFirst(int limit);
};

} // namespace ferrolune
