/*
 * Derives values from task records that are already decided, without changing them: the next
 * decision time, the run's length and the model's caption.
 */
#include "core/panel/LiveTaskDetail.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

std::optional<Instant> LiveTaskDetail::nextDecision(const QList<LiveTaskDetail>& tasks)
{
    std::optional<Instant> next;
    for (const LiveTaskDetail& task : tasks) {
        // Tasks without a `decidedUntil` take no part; if no task has one, nothing is returned.
        if (task.decidedUntil && (!next || *task.decidedUntil < *next))
            next = task.decidedUntil;
    }
    return next;
}

std::optional<double> LiveTaskDetail::elapsed(Instant at) const
{
    // Written as a negation so that a NaN on either side also gives nothing.
    if (!runStartedAt || !(*runStartedAt <= at))
        return std::nullopt;
    // An ended run has a fixed length whatever the phase or `at`; an end before the start counts
    // as 0.
    if (runEndedAt)
        return std::max(*runEndedAt - *runStartedAt, 0.0);
    switch (phase) {
    // Waiting is part of the run, so the time keeps growing in these phases too.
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
