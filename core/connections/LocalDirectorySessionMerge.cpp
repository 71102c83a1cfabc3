#include "core/connections/LocalDirectorySessionMerge.h"

#include <QSet>
#include <algorithm>

namespace ferrolune {

QList<AgentSession> LocalDirectorySessionMerge::compose(const LocalDirectorySnapshot& snapshot,
                                                        const QList<AgentSession>& cached)
{
    if (!snapshot.retainMissingCachedSessionsOnPartialRead || !snapshot.partial())
        return snapshot.sessions;
    QSet<QString> read;
    read.reserve(snapshot.sessions.size());
    for (const AgentSession& session : snapshot.sessions)
        read.insert(session.id);
    QList<AgentSession> merged = snapshot.sessions;
    for (const AgentSession& session : cached) {
        if (!read.contains(session.id))
            merged.append(session);
    }
    // Stable: of equal times the read session stays before the retained one.
    std::stable_sort(merged.begin(), merged.end(), [](const AgentSession& left, const AgentSession& right) {
        return left.updatedAt > right.updatedAt;
    });
    if (merged.size() > maximumSessions)
        merged.resize(maximumSessions);
    return merged;
}

} // namespace ferrolune
