#pragma once

#include "app/store/WorkbenchPage.h"
#include "core/codex/resources/AgentResourceSnapshot.h"
#include "core/continuity/ContinuityRecord.h"
#include "core/continuity/IdleProject.h"
#include "core/navigation/SourceOpenAction.h"
#include "core/panel/AgentPanelOverview.h"
#include "core/panel/LiveTaskDetail.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// What the top panel reads of the central store at one observation instant.
struct PanelStoreState
{
    // The live tasks as the sessions merge decided them; the examples while demo data is shown.
    QList<LiveTaskDetail> liveTasks;
    // The overview rows of those tasks at the instant.
    QList<AgentPanelOverview> overview;
    bool showingDemoData = false;
    // How many agents are connected, running or not; none while demo data is shown.
    int connectedAgentCount = 0;
    bool codexIsConnected = false;
    bool codexRuntimeNeedsAttention = false;
    // When the latest Codex resource sample was read, if there is one.
    std::optional<Instant> codexResourcesObservedAt;
    std::optional<QString> sourceOpenError;
    int dueRecordCount = 0;
    int idleProjectCount = 0;
    bool deepSeekHarnessConnected = false;
    QString codexRuntimeStatusLabel;
    // The Codex processes' sample valid at the instant.
    std::optional<AgentResourceSnapshot> codexResources;
    bool sourceIsOpening = false;
    // What opening the listed session of each live task would do; tasks without one are absent.
    QHash<QString, SourceOpenAction> sourceActions;
    // The first listed session of each agent that is not an example.
    QHash<AgentProvider, QString> providerSessions;
    // The reminder inbox failed to load or save; no record is due meanwhile.
    bool reminderInboxFailed = false;
    QList<ContinuityRecord> dueRecords;
    QList<IdleProject> idleProjects;
    bool deepSeekHarnessBalanceRefreshing = false;

    friend bool operator==(const PanelStoreState&, const PanelStoreState&) = default;
};

} // namespace ferrolune
