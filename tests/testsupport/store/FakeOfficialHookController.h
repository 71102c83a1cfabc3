#pragma once

#include "app/store/OfficialHookControllerInterface.h"

#include <array>

namespace ferrolune {

// Records the hook controller's switches; its rows and quota are set by the test.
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
    std::optional<QString> error() const override { return std::nullopt; }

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
};

} // namespace ferrolune
