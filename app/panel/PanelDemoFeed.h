#pragma once

#include "app/panel/PanelStoreState.h"
#include "core/model/AgentSession.h"
#include "core/model/UsageSnapshot.h"

namespace ferrolune {

// What the panel reads while the store shows its examples: the example sessions as live tasks
// with their phases, the example quota on their agents' rows and the open example records, so
// that the panel demonstrates itself as the workbench does.
struct PanelDemoFeed
{
    // Fills the tasks, the overview and the records of `state` from the examples at `at`.
    static void fill(PanelStoreState& state, const QList<AgentSession>& sessions,
                     const QList<UsageSnapshot>& usage, const QList<ContinuityRecord>& records, Instant at);
    static QList<LiveTaskDetail> tasks(const QList<AgentSession>& sessions, Instant at);
};

} // namespace ferrolune
