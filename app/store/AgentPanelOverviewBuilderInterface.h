#pragma once

#include "core/model/UsageSnapshot.h"
#include "core/panel/AgentPanelInput.h"
#include "core/panel/AgentPanelOverview.h"
#include "core/panel/LiveTaskDetail.h"

#include <QList>

namespace ferrolune {

// Builds the top panel's per-agent overview rows. Pure.
class AgentPanelOverviewBuilderInterface
{
public:
    virtual ~AgentPanelOverviewBuilderInterface() = default;

    // One row per kept input, in the fixed provider order.
    [[nodiscard]] virtual QList<AgentPanelOverview> make(const QList<AgentPanelInput>& inputs,
                                                         const QList<UsageSnapshot>& usage,
                                                         const QList<LiveTaskDetail>& tasks,
                                                         Instant now) const = 0;

protected:
    AgentPanelOverviewBuilderInterface() = default;
    AgentPanelOverviewBuilderInterface(const AgentPanelOverviewBuilderInterface&) = default;
    AgentPanelOverviewBuilderInterface& operator=(const AgentPanelOverviewBuilderInterface&) = default;
};

} // namespace ferrolune
