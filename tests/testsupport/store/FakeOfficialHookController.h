#pragma once

#include "app/store/OfficialHookControllerInterface.h"

#include <array>
#include <map>

namespace ferrolune {

// Records the hook controller's switches and the operations asked of it; its rows, quota and
// change flow are set by the test.
class FakeOfficialHookController final : public OfficialHookControllerInterface
{
public:
    // sessionsEnabled, usageEnabled, active.
    using Configuration = std::array<bool, 3>;

    void configure(bool sessionsEnabled, bool usageEnabled, bool active) override
    {
        configured.append(Configuration{sessionsEnabled, usageEnabled, active});
    }
    QCoro::Task<void> disconnect(AgentHookProvider provider) override
    {
        disconnected.append(provider);
        co_return;
    }
    bool isEnabled(AgentHookProvider provider) const override { return enabled.contains(provider); }
    bool isQuotaEnabled(AgentHookProvider provider) const override { return quotaEnabled.contains(provider); }
    QList<AgentHookSessionObservation> observations() const override { return seen; }
    QList<AgentHookSessionObservation> notificationObservations() const override { return notifiable; }
    QList<AgentSession> sessionRows() const override { return rows; }
    std::optional<UsageSnapshot> usageSnapshot() const override { return quota; }
    bool hasError() const override { return !failures.empty(); }
    std::optional<QString> error(AgentHookProvider provider) const override
    {
        const auto found = failures.find(provider);
        return found == failures.end() ? std::nullopt : std::optional(found->second);
    }
    bool isBusy() const override { return busy; }
    std::optional<AgentConfigPlan> pendingPlan() const override { return plan; }
    std::optional<QUrl> lastBackupURL(AgentHookProvider provider) const override
    {
        const auto found = backups.find(provider);
        return found == backups.end() ? std::nullopt : std::optional(found->second);
    }
    QList<AgentHookQuotaObservation> quotaSamples() const override { return samples; }
    std::optional<QString> selectedQuotaID() const override { return selection; }
    void selectQuota(const std::optional<QString>& id) override
    {
        selection = id;
        Q_EMIT presentationChanged();
    }
    QCoro::Task<void> preview(AgentHookProvider provider, bool enableQuota, bool removing) override
    {
        previews.append({provider, enableQuota, removing});
        co_return;
    }
    void cancelPreview() override { ++cancels; }
    QCoro::Task<void> applyPending(bool backupConsent) override
    {
        applies.append(backupConsent);
        co_return;
    }

    void publish(QList<AgentSession> sessionRows)
    {
        rows = std::move(sessionRows);
        Q_EMIT changed();
    }

    QList<Configuration> configured;
    QList<AgentHookProvider> disconnected;
    QList<AgentSession> rows;
    std::optional<UsageSnapshot> quota;
    QList<AgentHookProvider> enabled;
    QList<AgentHookProvider> quotaEnabled;
    QList<AgentHookSessionObservation> seen;
    QList<AgentHookSessionObservation> notifiable;
    std::map<AgentHookProvider, QString> failures;
    bool busy = false;
    std::optional<AgentConfigPlan> plan;
    std::map<AgentHookProvider, QUrl> backups;
    QList<AgentHookQuotaObservation> samples;
    std::optional<QString> selection;

    struct PreviewCall
    {
        AgentHookProvider provider;
        bool enableQuota;
        bool removing;
    };
    QList<PreviewCall> previews;
    int cancels = 0;
    QList<bool> applies;
};

} // namespace ferrolune
