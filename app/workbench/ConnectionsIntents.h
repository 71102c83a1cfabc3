#pragma once

#include "app/design/LuneSettingsPage.h"
#include "core/installations/AgentInstallation.h"
#include "core/model/AgentProvider.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/workbuddy/LocalAgentConnection.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace ferrolune {

// What the connections page, its cards and the getting-started guide ask of the store.
// Its State is what the same views read of the workbench state (WorkbenchState::page).
class ConnectionsIntents
{
public:
    // What the connections page, its cards and the getting-started guide show: every catalog
    // agent's connection with its installation inspected, the scan, and the live Codex facts.
    struct State
    {
        // What the cards read of one directory agent's connection.
        struct Directory
        {
            bool enabled = false;
            std::optional<LocalDirectoryError::Case> error;
            int skippedFiles = 0;
            // The logs read whole that hold no conversation; not among skippedFiles.
            int emptyFiles = 0;
            bool limited = false;

            friend bool operator==(const Directory&, const Directory&) = default;
        };

        // One per catalog agent, in catalog order.
        QList<LocalAgentConnection> connections;
        QHash<AgentProvider, AgentInstallation> installations;
        QHash<AgentProvider, Directory> directories;
        bool scanning = false;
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

        friend bool operator==(const State&, const State&) = default;
    };

    virtual void scanAgentInstallations() = 0;
    virtual void connectLocalAgent(const AgentProvider& provider) = 0;
    virtual void refreshLocalAgent(const AgentProvider& provider) = 0;
    virtual void disconnectLocalAgent(const AgentProvider& provider) = 0;
    // The opener's refusal, for the card that asked; nothing when it took it or reports none.
    virtual QCoro::Task<std::optional<QString>> openLocalAgent(const AgentProvider& provider) = 0;
    virtual void copyAgentConnectionCheck() = 0;
    virtual void recoverCodexRuntime() = 0;
    // Whether the workspace now shows what was asked; false when the store kept the old mode.
    virtual bool setShowingDemoData(bool showing) = 0;
    // Switches the sessions feature back on: source observation resumes.
    virtual void enableSessionsFeature() = 0;
    virtual void setShowSettings(bool show) = 0;
    virtual void setSettingsDestination(LuneSettingsPage destination) = 0;
    // Remembers that the guide was finished, leaves it and shows the sessions when they are on.
    virtual void finishGettingStarted() = 0;
    // Opens the Doubao Work application; `done` is told whether it opened.
    virtual void openDoubaoWork(bool installed, std::function<void(bool)> done) = 0;

protected:
    ~ConnectionsIntents() = default;
};

} // namespace ferrolune
