#pragma once

#include "core/installations/AgentInstallation.h"
#include "core/model/AgentProvider.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/workbuddy/LocalAgentConnection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// What the connections page, its cards and the getting-started guide show: every catalog
// agent's connection with its installation inspected, the scan, and the live Codex facts.
struct WorkbenchConnectionsState
{
    // What the cards read of one directory agent's connection.
    struct Directory
    {
        bool enabled = false;
        std::optional<LocalDirectoryError::Case> error;
        int skippedFiles = 0;
        bool limited = false;

        friend bool operator==(const Directory&, const Directory&) = default;
    };

    // One per catalog agent, in catalog order.
    QList<LocalAgentConnection> connections;
    QHash<AgentProvider, AgentInstallation> installations;
    QHash<AgentProvider, Directory> directories;
    bool scanning = false;
    int detectedAgentCount = 0;
    bool observationSessionsEnabled = true;
    QString codexRuntimeStatusLabel;
    bool codexRuntimeNeedsAttention = false;
    // A reconnection of the Codex live status is under way.
    bool codexRuntimeConnecting = false;
    // Kimi Code's account quota has a snapshot; its and WorkBuddy's account errors.
    bool kimiQuotaReadable = false;
    std::optional<QString> kimiQuotaError;
    std::optional<QString> workBuddyCreditsError;
    int importedSessionCount = 0;
    bool fileOperationRunning = false;
    std::optional<bool> onboardingCompleted;

    // The connection of `provider`; a bare one for an agent outside the catalog.
    LocalAgentConnection connection(const AgentProvider& provider) const
    {
        for (const LocalAgentConnection& each : connections) {
            if (each.provider == provider)
                return each;
        }
        return LocalAgentConnection(provider);
    }

    friend bool operator==(const WorkbenchConnectionsState&, const WorkbenchConnectionsState&) = default;
};

} // namespace ferrolune
