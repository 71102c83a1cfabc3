#pragma once

#include "app/design/LuneSettingsPage.h"
#include "core/model/AgentProvider.h"

#include <functional>

namespace ferrolune {

// What the connections page, its cards and the getting-started guide ask of the store.
class ConnectionsIntents
{
public:
    virtual void scanAgentInstallations() = 0;
    virtual void connectLocalAgent(const AgentProvider& provider) = 0;
    virtual void refreshLocalAgent(const AgentProvider& provider) = 0;
    virtual void disconnectLocalAgent(const AgentProvider& provider) = 0;
    virtual void openLocalAgent(const AgentProvider& provider) = 0;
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
