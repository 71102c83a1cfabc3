#pragma once

#include "core/model/AgentSession.h"
#include "core/sessions/common/LocalDirectorySnapshot.h"

#include <QList>

namespace ferrolune {

// The session list a directory read leaves: what was read, and on a partial read that allows
// it, the cached sessions it did not see. Pure.
class LocalDirectorySessionMerge
{
public:
    LocalDirectorySessionMerge() = delete;

    static constexpr qsizetype maximumSessions = 500;

    static QList<AgentSession> compose(const LocalDirectorySnapshot& snapshot,
                                       const QList<AgentSession>& cached);
};

} // namespace ferrolune
