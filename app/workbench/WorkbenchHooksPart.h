/*
 * Declares the part that joins the hook cards' state with their intents. It holds no fields of its
 * own, so state lives in the workbench state and in the controller.
 */
#pragma once

#include "app/workbench/HookIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

class OfficialHookControllerInterface;

// The official hook cards' part: the cards' state and their intents.
class WorkbenchHooksPart final : public WorkbenchPart, public HookIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    void build(WorkbenchState& state) const override;

    void previewHooks(AgentHookProvider provider, bool enableQuota, bool removing) override;
    void cancelHookPreview() override;
    void applyHookPlan(bool backupConsent) override;
    void pauseHooks(AgentHookProvider provider) override;
    void selectQuota(const std::optional<QString>& id) override;
    QCoro::Task<std::optional<QString>> openHookBackupFolder(AgentHookProvider provider) override;

private:
    // Null when the services have no hook controller; the pointer is not owned.
    OfficialHookControllerInterface* controller() const;
};

} // namespace ferrolune
