#pragma once

#include "app/store/AgentPanelOverviewBuilderInterface.h"

namespace ferrolune {

// The store's overview row builder.
class AgentPanelOverviewBuilder final : public AgentPanelOverviewBuilderInterface
{
public:
    [[nodiscard]] QList<AgentPanelOverview> make(const QList<AgentPanelInput>& inputs,
                                                 const QList<UsageSnapshot>& usage,
                                                 const QList<LiveTaskDetail>& tasks,
                                                 Instant now) const override
    {
        return AgentPanelOverview::make(inputs, usage, tasks, now);
    }
};

} // namespace ferrolune
