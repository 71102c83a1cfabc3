#pragma once

#include "core/panel/CompactProviderTasks.h"
#include "core/panel/LiveTaskDetail.h"

#include <QList>

namespace ferrolune {

// The tasks the merge decided running, grouped by agent and interleaved across agents.
struct CompactTaskSnapshot
{
    CompactTaskSnapshot() = default;
    explicit CompactTaskSnapshot(const QList<LiveTaskDetail>& tasks);

    // Running as decided, in the given order.
    QList<LiveTaskDetail> all;
    // The first task of each agent, then the second of each, and so on; equal to `inspected`.
    QList<LiveTaskDetail> active;
    // Agents in ascending order of their identifier.
    QList<CompactProviderTasks> providers;
    QList<LiveTaskDetail> inspected;

    friend bool operator==(const CompactTaskSnapshot&, const CompactTaskSnapshot&) = default;
};

} // namespace ferrolune
