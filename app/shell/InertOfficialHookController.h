#pragma once

#include "app/store/OfficialHookControllerInterface.h"

namespace ferrolune {

// The store's hook connections until the connections page can switch them on: it reports no
// connection, refuses every change and never touches a file.
// TODO(Official hook connections): the controller over the hook configuration editor.
class InertOfficialHookController final : public OfficialHookControllerInterface
{
public:
    void configure(bool, bool, bool) override {}
    QCoro::Task<void> disconnect(AgentHookProvider) override;
    bool isEnabled(AgentHookProvider) const override { return false; }
    bool isQuotaEnabled(AgentHookProvider) const override { return false; }
    QList<AgentHookSessionObservation> observations() const override { return {}; }
    QList<AgentHookSessionObservation> notificationObservations() const override { return {}; }
    QList<AgentSession> sessionRows() const override { return {}; }
    std::optional<UsageSnapshot> usageSnapshot() const override { return std::nullopt; }
    std::optional<QString> error() const override { return std::nullopt; }
};

} // namespace ferrolune
