#include "core/codex/resources/AgentResourceSnapshot.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

bool AgentResourceSnapshot::isFresh(Instant now) const
{
    return observedAt - earlyToleranceSeconds <= now && now <= expiresAt();
}

QString AgentResourceSnapshot::scopeLabel()
{
    return LuneL(u"Codex 执行进程整体"_s);
}

} // namespace ferrolune
