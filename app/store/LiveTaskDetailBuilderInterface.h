#pragma once

#include "core/codex/CodexModelConfiguration.h"
#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/harness/DeepSeekHarnessActivityEvidence.h"
#include "core/hooks/AgentHookSessionObservation.h"
#include "core/model/AgentSession.h"
#include "core/panel/LiveTaskDetail.h"
#include "core/servers/OpenCodeActivityEvidence.h"
#include "core/sessions/workbuddy/WorkBuddyActivitySnapshot.h"

#include <QHash>
#include <QList>
#include <optional>

namespace ferrolune {

// Builds the panel's live task rows from the sessions and the live evidence. Pure.
class LiveTaskDetailBuilderInterface
{
public:
    virtual ~LiveTaskDetailBuilderInterface() = default;

    // Running rows first, then newest activity first, then id ascending.
    [[nodiscard]] virtual QList<LiveTaskDetail>
    make(const QList<AgentSession>& sessions, const QHash<QString, CodexActivitySnapshot>& activities,
         Instant now, const QHash<QString, CodexModelConfiguration>& modelConfigurations,
         const QHash<QString, WorkBuddyActivitySnapshot>& workBuddyActivities,
         const QList<AgentHookSessionObservation>& officialHookObservations,
         const std::optional<OpenCodeActivityEvidence>& openCodeActivity,
         const std::optional<DeepSeekHarnessActivityEvidence>& deepSeekHarnessActivity) const = 0;
    // The row's stored phase while its live observation is fresh, otherwise unknown.
    [[nodiscard]] virtual SessionPhase phase(const LiveTaskDetail& task, Instant at) const = 0;

protected:
    LiveTaskDetailBuilderInterface() = default;
    LiveTaskDetailBuilderInterface(const LiveTaskDetailBuilderInterface&) = default;
    LiveTaskDetailBuilderInterface& operator=(const LiveTaskDetailBuilderInterface&) = default;
};

} // namespace ferrolune
