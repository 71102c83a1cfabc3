#pragma once

#include "core/hooks/AgentConfigPlan.h"
#include "core/hooks/AgentHookQuotaObservation.h"
#include "hooksupport/AgentHookProvider.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace ferrolune {

// The change flow the official hook cards drive: previews, plans, backups and the quota choice.
class OfficialHookChangesInterface
{
public:
    // One operation at a time behind the busy flag.
    [[nodiscard]] virtual bool isBusy() const = 0;
    // The change awaiting the user's confirmation.
    [[nodiscard]] virtual std::optional<AgentConfigPlan> pendingPlan() const = 0;
    // The private backup the last apply of the provider's hooks wrote.
    [[nodiscard]] virtual std::optional<QUrl> lastBackupURL(AgentHookProvider provider) const = 0;
    // Claude Code's status-line quota samples, one per reporting session.
    [[nodiscard]] virtual QList<AgentHookQuotaObservation> quotaSamples() const = 0;
    // The sample behind usageSnapshot.
    [[nodiscard]] virtual std::optional<QString> selectedQuotaID() const = 0;
    // An id of one of quotaSamples becomes the user's choice; anything else clears the choice.
    virtual void selectQuota(const std::optional<QString>& id) = 0;
    // Computes the plan of enabling (with the quota status line, Claude Code only) or removing the
    // provider's hooks and publishes it as pendingPlan.
    virtual QCoro::Task<void> preview(AgentHookProvider provider, bool enableQuota, bool removing) = 0;
    virtual void cancelPreview() = 0;
    // Carries the pending plan out; without the consent only asks for it.
    virtual QCoro::Task<void> applyPending(bool backupConsent) = 0;

protected:
    ~OfficialHookChangesInterface() = default;
};

} // namespace ferrolune
