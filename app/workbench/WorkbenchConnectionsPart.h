/*
 * Joins the connections page's intents to the store. Requests that other pages share are forwarded
 * inline to the helpers inherited from WorkbenchPart, and the rest are defined in the source file
 * against the store's own objects.
 */
#pragma once

#include "app/workbench/ConnectionsIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

// The connections page's part: the agents' connections, the directories and the guide.
class WorkbenchConnectionsPart final : public WorkbenchPart, public ConnectionsIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    // Overwrites the whole page state on each call, so a new field needs a line there or it falls
    // back to its default.
    void build(WorkbenchState& state) const override;

    void scanAgentInstallations() override;
    void connectLocalAgent(const AgentProvider& provider) override { connectAgent(provider); }
    void refreshLocalAgent(const AgentProvider& provider) override;
    void disconnectLocalAgent(const AgentProvider& provider) override;
    // Hands on openAgent's task without being a coroutine itself, so the caller awaits that task
    // directly.
    QCoro::Task<std::optional<QString>> openLocalAgent(const AgentProvider& provider) override
    {
        return openAgent(provider);
    }
    void copyAgentConnectionCheck() override;
    void recoverCodexRuntime() override;
    // Returns whether the demo mode now equals `showing`, not whether it changed.
    bool setShowingDemoData(bool showing) override;
    void enableSessionsFeature() override;
    void setShowSettings(bool show) override { showSettingsSheet(show); }
    void setSettingsDestination(LuneSettingsPage destination) override { goToSettings(destination); }
    void finishGettingStarted() override;
    void openDoubaoWork(bool installed, std::function<void(bool)> done) override;
};

} // namespace ferrolune
