#pragma once

#include "app/store/AccountUsageControllerInterface.h"

namespace ferrolune {

// Records what the store asks of the account usage controller; its state is set by the test.
class FakeAccountUsageController final : public AccountUsageControllerInterface
{
public:
    void configure(bool active) override { configured.append(active); }
    void refresh(const AgentProvider& provider) override { refreshed.append(provider); }
    void refreshAll() override { ++refreshAllCalls; }
    void setKimiEnabled(bool enabled) override { kimiEnabled = enabled; }
    void setWorkBuddyEnabled(bool enabled) override { workBuddyEnabled = enabled; }
    QHash<AgentProvider, AccountUsageState> states() const override { return currentStates; }
    QList<UsageSnapshot> snapshots() const override { return currentSnapshots; }
    bool isAvailable(const AgentProvider& provider) const override { return available.contains(provider); }

    // Sets the snapshots and reports the change.
    void publishSnapshots(QList<UsageSnapshot> snapshots)
    {
        currentSnapshots = std::move(snapshots);
        Q_EMIT changed();
    }

    QList<bool> configured;
    QList<AgentProvider> refreshed;
    int refreshAllCalls = 0;
    std::optional<bool> kimiEnabled;
    std::optional<bool> workBuddyEnabled;
    QHash<AgentProvider, AccountUsageState> currentStates;
    QList<UsageSnapshot> currentSnapshots;
    // Providers whose credential file counts as readable.
    QList<AgentProvider> available;
};

} // namespace ferrolune
