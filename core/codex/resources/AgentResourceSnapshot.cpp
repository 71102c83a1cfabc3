/*
 * Tests a snapshot's age against a window around its sample time: one observed at 100 is fresh
 * from 99 through 112.
 */
#include "core/codex/resources/AgentResourceSnapshot.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

bool AgentResourceSnapshot::isFresh(Instant now) const
{
    PhaseDecision::Edges edges(now);
    return isFresh(edges);
}

bool AgentResourceSnapshot::isFresh(PhaseDecision::Edges& edges) const
{
    return edges.from(observedAt - earlyToleranceSeconds) && edges.through(expiresAt());
}

QString AgentResourceSnapshot::scopeLabel()
{
    return LuneL(u"Codex 执行进程整体"_s);
}

} // namespace ferrolune
