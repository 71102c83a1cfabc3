#pragma once

#include "core/model/AgentSession.h"
#include "hooksupport/Instant.h"

#include <QList>

namespace ferrolune {

// What one read of an agent's session store found.
struct LocalDirectorySnapshot
{
    QList<AgentSession> sessions;
    // Candidates looked at whose records were left unread: they failed, were malformed or were
    // cut by a cap.
    int skippedFiles = 0;
    // Candidates read whole that hold no conversation (only a summary, a subtask's record, no
    // working directory): nothing of them was left unread, so they are not among skippedFiles.
    int emptyFiles = 0;
    // The read stopped before seeing everything.
    bool limited = false;
    Instant readAt = 0;
    // On a partial read, the consumer keeps cached sessions this one does not list.
    bool retainMissingCachedSessionsOnPartialRead = true;

    // Records were left unread: the consumer keeps what it cached and reads again.
    [[nodiscard]] bool partial() const { return limited || skippedFiles > 0; }
    // Orders the sessions newest first, keeping the order of equal times.
    void sortNewestFirst();
    // Keeps the first `limit` sessions; more than that makes the snapshot limited.
    void keepFirst(int limit);
};

} // namespace ferrolune
