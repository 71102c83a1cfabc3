#pragma once

#include "app/store/LiveTaskDetailBuilderInterface.h"

namespace ferrolune {

// The store's live task builder: the merge of sessions and live evidence.
class LiveTaskDetailBuilder final : public LiveTaskDetailBuilderInterface
{
public:
    [[nodiscard]] QList<LiveTaskDetail>
    make(const QList<AgentSession>& sessions, const QHash<QString, CodexActivitySnapshot>& activities,
         Instant now, const QHash<QString, CodexModelConfiguration>& modelConfigurations,
         const QHash<QString, WorkBuddyActivitySnapshot>& workBuddyActivities,
         const QList<AgentHookSessionObservation>& officialHookObservations,
         const std::optional<OpenCodeActivityEvidence>& openCodeActivity,
         const std::optional<DeepSeekHarnessActivityEvidence>& deepSeekHarnessActivity) const override
    {
        return LiveTaskDetail::make(sessions, activities, now, modelConfigurations, workBuddyActivities,
                                    officialHookObservations, openCodeActivity, deepSeekHarnessActivity);
    }

    [[nodiscard]] SessionPhase phase(const LiveTaskDetail& task, Instant at) const override
    {
        return task.phaseAt(at);
    }
};

} // namespace ferrolune
