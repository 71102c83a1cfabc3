#pragma once

#include "app/store/CodexUsageHistoryControllerInterface.h"

namespace ferrolune {

// Records the token history switch; its snapshot is set by the test.
class FakeCodexUsageHistoryController final : public CodexUsageHistoryControllerInterface
{
public:
    void configure(bool active) override { configured.append(active); }
    void refresh(bool forceDiscovery) override { refreshed.append(forceDiscovery); }
    std::optional<TokenUsageHistory> snapshot() const override { return currentSnapshot; }
    std::optional<QString> error() const override { return currentError; }
    std::int64_t bytesLeft() const override { return currentBytesLeft; }

    QList<bool> configured;
    QList<bool> refreshed;
    std::optional<TokenUsageHistory> currentSnapshot;
    std::optional<QString> currentError;
    std::int64_t currentBytesLeft = 0;
};

} // namespace ferrolune
