#pragma once

#include "core/model/AgentProvider.h"
#include "core/model/QuotaWindow.h"
#include "core/model/TokenUsageHistory.h"

#include <QList>
#include <optional>

namespace ferrolune {

// What is known about the usage of one agent account at one moment.
struct UsageSnapshot
{
    AgentProvider provider;
    QString accountLabel;
    QList<QuotaWindow> windows;
    std::optional<std::int64_t> dailyTokens;
    QList<std::int64_t> dailyHistory;
    Instant updatedAt = 0;
    bool isDemo = false;
    std::optional<TokenUsageHistory> tokenHistory;

    // One snapshot per provider: the provider's id.
    const QString& id() const { return provider.rawValue(); }

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("provider", self.provider);
        field("accountLabel", self.accountLabel);
        field("windows", self.windows);
        field("dailyTokens", self.dailyTokens);
        field("dailyHistory", self.dailyHistory);
        field("updatedAt", self.updatedAt);
        field("isDemo", self.isDemo);
        field("tokenHistory", self.tokenHistory);
    }

    friend bool operator==(const UsageSnapshot&, const UsageSnapshot&) = default;
};

} // namespace ferrolune
