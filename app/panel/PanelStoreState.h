#pragma once

#include "app/store/WorkbenchPage.h"
#include "core/panel/AgentPanelOverview.h"
#include "core/panel/LiveTaskDetail.h"

#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// What the top panel reads of the central store at one observation instant.
struct PanelStoreState
{
    // The live tasks at the instant; empty while demo data is shown.
    QList<LiveTaskDetail> liveTasks;
    // The overview rows of those tasks at the instant.
    QList<AgentPanelOverview> overview;
    bool showingDemoData = false;
    bool codexIsConnected = false;
    bool codexRuntimeNeedsAttention = false;
    // When the latest Codex resource sample was read, if there is one.
    std::optional<Instant> codexResourcesObservedAt;
    std::optional<QString> sourceOpenError;
    int dueRecordCount = 0;
    int idleProjectCount = 0;
    bool deepSeekHarnessConnected = false;

    friend bool operator==(const PanelStoreState&, const PanelStoreState&) = default;
};

} // namespace ferrolune
