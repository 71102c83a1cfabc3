#pragma once

#include "core/model/AccountBalanceSnapshot.h"
#include "core/model/AgentProvider.h"
#include "core/model/UsageSnapshot.h"

#include <QString>
#include <optional>

namespace ferrolune {

// One agent's overview row in the top panel; labels are rendered text. The builder lives behind
// AgentPanelOverviewBuilderInterface.
struct AgentPanelOverview
{
    AgentProvider provider;
    QString connectionLabel;
    QString activityLabel;
    int activeCount = 1;
    std::optional<UsageSnapshot> quota;
    QString quotaFallback;
    std::optional<AccountBalanceSnapshot> balance;

    const AgentProvider& id() const { return provider; }

    friend bool operator==(const AgentPanelOverview&, const AgentPanelOverview&) = default;
};

} // namespace ferrolune
