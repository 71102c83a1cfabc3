#pragma once

#include "core/json/JsonCoding.h"
#include "core/model/AgentSession.h"

#include <QString>

namespace ferrolune::test {

// A session as the directory reader of `provider` makes it: the kind the archive accepts.
inline AgentSession directorySession(const QString& name, Instant updatedAt,
                                     const AgentProvider& provider = AgentProvider::claude)
{
    AgentSession session;
    session.id = QStringLiteral("local-directory:") + provider.rawValue() + u':' + name;
    session.title = name;
    session.projectName = QStringLiteral("ferrolune");
    session.provider = provider;
    session.phase = SessionPhase::unknown;
    session.updatedAt = updatedAt;
    return session;
}

} // namespace ferrolune::test
