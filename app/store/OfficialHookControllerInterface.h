#pragma once

#include "core/hooks/AgentConfigPlan.h"
#include "core/hooks/AgentHookQuotaObservation.h"
#include "core/hooks/AgentHookSessionObservation.h"
#include "core/model/AgentSession.h"
#include "core/model/UsageSnapshot.h"
#include "hooksupport/AgentHookProvider.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace ferrolune {

// The official hook controller as the store drives and reads it.
class OfficialHookControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~OfficialHookControllerInterface() override = default;
    Q_DISABLE_COPY_MOVE(OfficialHookControllerInterface)

    // A changed switch clears the live state; polls while active with a feature on.
    virtual void configure(bool sessionsEnabled, bool usageEnabled, bool active) = 0;
    // Pauses the provider's live reading at once and disables its queue connection.
    virtual QCoro::Task<void> disconnect(AgentHookProvider provider) = 0;
    [[nodiscard]] virtual bool isEnabled(AgentHookProvider provider) const = 0;
    [[nodiscard]] virtual bool isQuotaEnabled(AgentHookProvider provider) const = 0;
    [[nodiscard]] virtual QList<AgentHookSessionObservation> observations() const = 0;
    // The observations that may raise a notification, completed turns included, oldest first.
    [[nodiscard]] virtual QList<AgentHookSessionObservation> notificationObservations() const = 0;
    [[nodiscard]] virtual QList<AgentSession> sessionRows() const = 0;
    [[nodiscard]] virtual std::optional<UsageSnapshot> usageSnapshot() const = 0;
    [[nodiscard]] virtual std::optional<QString> error() const = 0;

    // The change flow the hook cards drive: one operation at a time behind the busy flag.
    [[nodiscard]] virtual bool isBusy() const = 0;
    // The change awaiting the user's confirmation.
    [[nodiscard]] virtual std::optional<AgentConfigPlan> pendingPlan() const = 0;
    // The private backup the last apply wrote.
    [[nodiscard]] virtual std::optional<QUrl> lastBackupURL() const = 0;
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

Q_SIGNALS:
    void changed();
    // Something the cards show changed: the busy flag, the error, the plan, the backup, the
    // registrations, the samples or the choice among them.
    void presentationChanged();
};

} // namespace ferrolune
