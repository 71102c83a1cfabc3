#pragma once

#include "app/store/DeepSeekHarnessServiceControllerInterface.h"
#include "app/store/ObservationState.h"
#include "app/store/OfficialHookControllerInterface.h"
#include "app/store/OpenCodeServerControllerInterface.h"
#include "app/store/SourceReadings.h"
#include "app/store/StoreClock.h"
#include "core/panel/AgentPanelInput.h"
#include "core/panel/AgentPanelOverview.h"
#include "core/panel/LiveTaskDetail.h"

#include <QObject>
#include <optional>

namespace ferrolune {

class LocalAgentConnections;
class SessionSources;

// The top panel's overview rows, recomputed on every call from the merge's current lists, live
// tasks (SessionSources::liveTasks) and readings; it keeps nothing of its own.
class PanelFeed final : public QObject
{
    Q_OBJECT

public:
    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        SessionSources& sessions;
        const ObservationState& observation;
        LocalAgentConnections& localAgents;
        StoreClock& clock;
        OfficialHookControllerInterface& officialHookController;
        OpenCodeServerControllerInterface& openCodeServerController;
        DeepSeekHarnessServiceControllerInterface& deepSeekHarnessServiceController;
    };

    explicit PanelFeed(Uses uses, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PanelFeed)

    // The Codex processes' sample while connected and fresh at `date`.
    std::optional<AgentResourceSnapshot> codexResources(Instant date) const;
    // One row per agent with a running task among `tasks` at `now`.
    QList<AgentPanelOverview> panelOverview(const QList<LiveTaskDetail>& tasks, Instant now) const;
    // What the overview is made from: one input per agent with a running task, in task order.
    QList<AgentPanelInput> panelInputs(const QList<LiveTaskDetail>& tasks, Instant now) const;

    // `sample` when `date` lies within its window, ends included.
    static std::optional<AgentResourceSnapshot>
    resourcesAt(const std::optional<AgentResourceSnapshot>& sample, Instant date);

private:
    AgentPanelInput panelInput(const AgentProvider& agent, bool imported, const SourceReadings& readings,
                               Instant now) const;
    LocalAgentConnection panelConnection(const AgentProvider& agent, const SourceReadings& readings) const;

    Uses m_uses;
};

} // namespace ferrolune
