#pragma once

#include "core/model/AgentSession.h"

#include <QStringList>

namespace ferrolune::test {

// A session that differs from others only where a test says: its id is also its title.
inline AgentSession makeSession(const QString& id, Instant updatedAt,
                                const AgentProvider& provider = AgentProvider::claude,
                                SessionPhase phase = SessionPhase::turnEnded)
{
    AgentSession made;
    made.id = id;
    made.title = id;
    made.projectName = QStringLiteral("ferrolune");
    made.provider = provider;
    made.phase = phase;
    made.updatedAt = updatedAt;
    return made;
}

// The ids in list order.
inline QStringList sessionIDs(const QList<AgentSession>& sessions)
{
    QStringList ids;
    for (const AgentSession& session : sessions)
        ids.append(session.id);
    return ids;
}

} // namespace ferrolune::test
