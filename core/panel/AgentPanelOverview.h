#pragma once

#include "core/model/AccountBalanceSnapshot.h"
#include "core/model/AgentProvider.h"
#include "core/model/UsageSnapshot.h"
#include "core/panel/AgentPanelInput.h"
#include "core/panel/LiveTaskDetail.h"

#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// One agent's overview row in the top panel; labels are rendered text in the language of the
// moment `make` ran.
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

    // One row per agent with running tasks whose first qualifying input passes the gate, in the
    // fixed agent order; agents outside it last, by identifier.
    static QList<AgentPanelOverview> make(const QList<AgentPanelInput>& inputs,
                                          const QList<UsageSnapshot>& usage,
                                          const QList<LiveTaskDetail>& tasks, Instant now);
    // The window without the values that cannot be shown, or nothing when none is left.
    static std::optional<QuotaWindow> knownWindow(QuotaWindow window);

    friend bool operator==(const AgentPanelOverview&, const AgentPanelOverview&) = default;
};

} // namespace ferrolune
