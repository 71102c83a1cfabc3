#include "core/panel/LiveTaskDetail.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

bool LiveTaskDetail::isServiceObserved() const
{
    return hookObserved || id.startsWith(u"official-hook:"_s) ||
           (provider == AgentProvider::openCode && id.startsWith(u"opencode-official-"_s)) ||
           provider == AgentProvider::deepSeekHarness;
}

SessionPhase LiveTaskDetail::phaseAt(Instant at) const
{
    // Every test is written so that a NaN instant fails it.
    if (!expiresAt || !(at <= *expiresAt))
        return SessionPhase::unknown;
    const std::optional<Instant> reference = runtimeObservedAt ? runtimeObservedAt : lastActivityAt;
    if (!reference || !(at >= *reference - futureTolerance))
        return SessionPhase::unknown;
    if (isServiceObserved() && !(runtimeObservedAt && at >= *runtimeObservedAt && at < *expiresAt))
        return SessionPhase::unknown;
    if (holdsFrom && !(at >= *holdsFrom))
        return SessionPhase::unknown;
    return phase;
}

std::optional<double> LiveTaskDetail::elapsed(Instant at) const
{
    if (!runStartedAt || !(*runStartedAt <= at))
        return std::nullopt;
    if (runEndedAt)
        return std::max(*runEndedAt - *runStartedAt, 0.0);
    switch (phaseAt(at)) {
    case SessionPhase::running:
    case SessionPhase::waitingForUser:
    case SessionPhase::waitingForApproval:
        return at - *runStartedAt;
    default:
        return std::nullopt;
    }
}

QString LiveTaskDetail::modelLabel() const
{
    return modelSource == LiveTaskModelSource::directoryConfiguration ? LuneL(u"模型配置"_s)
                                                                      : LuneL(u"最近一轮模型"_s);
}

} // namespace ferrolune
