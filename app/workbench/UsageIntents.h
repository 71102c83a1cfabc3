#pragma once

#include "core/model/AgentProvider.h"

#include <QString>

namespace ferrolune {

// What the usage page asks of the store.
class UsageIntents
{
public:
    // Shown: a Codex read when one is due, then every account not read within the last minute.
    virtual void usagePageShown() = 0;
    virtual void refreshCodex(bool force) = 0;
    virtual void refreshAccountUsage(const AgentProvider& provider) = 0;
    // Saves the setting, then rebuilds the usage list, which switches the token history to match.
    virtual void setLocalTokenHistory(bool enabled) = 0;
    virtual void connectLocalAgent(const AgentProvider& provider) = 0;
    virtual void openLocalAgent(const AgentProvider& provider) = 0;
    virtual void copyText(const QString& text) = 0;
    // Clears the feature route, then shows the connections page.
    virtual void showConnections() = 0;

protected:
    ~UsageIntents() = default;
};

} // namespace ferrolune
