#pragma once

#include "core/model/AgentProvider.h"
#include "core/panel/LiveTaskDetail.h"

#include <QList>

namespace ferrolune {

// One agent's running tasks in the panel's snapshot; never empty.
struct CompactProviderTasks
{
    AgentProvider provider;
    QList<LiveTaskDetail> tasks;

    const AgentProvider& id() const { return provider; }

    friend bool operator==(const CompactProviderTasks&, const CompactProviderTasks&) = default;
};

} // namespace ferrolune
