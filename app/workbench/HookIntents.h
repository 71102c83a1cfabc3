#pragma once

#include "hooksupport/AgentHookProvider.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the official hook cards ask of the store: each starts the controller's operation and does
// not wait for it.
class HookIntents
{
public:
    virtual void previewHooks(AgentHookProvider provider, bool enableQuota, bool removing) = 0;
    virtual void cancelHookPreview() = 0;
    virtual void applyHookPlan(bool backupConsent) = 0;
    virtual void pauseHooks(AgentHookProvider provider) = 0;
    // An id of one of the quota samples, or none to clear the choice.
    virtual void selectQuota(const std::optional<QString>& id) = 0;
    // Opens the folder that holds the last private backup.
    virtual void openHookBackupFolder() = 0;

protected:
    ~HookIntents() = default;
};

} // namespace ferrolune
