#pragma once

#include "app/panel/CompactPanelContent.h"
#include "app/store/LuneUIConfiguration.h"

#include <QStringList>

namespace ferrolune::test {

// A panel content built by hand: one running task per entry of `tasks` ("provider" or
// "provider:title"), and an overview row per agent, each with the quota the test gives it.
struct PanelContentFixture
{
    static constexpr Instant now = 786000000;

    static CompactPanelContent make(const QStringList& tasks, const QList<AgentPanelOverview>& rows,
                                    LuneCompactPhase phase = LuneCompactPhase::Preview);
    // A row of `provider` with `quota`, or with the fallback text when there is none.
    static AgentPanelOverview row(const QString& provider, std::optional<UsageSnapshot> quota = std::nullopt);
    // A snapshot of `provider` with one window per used share.
    static UsageSnapshot usage(const QString& provider, const QList<std::optional<double>>& used);
    // The settings with the usage feature and quota in the header on or off.
    static LuneUIConfiguration configuration(bool usage = true, bool quotaInHeader = true,
                                             bool remaining = true);
};

} // namespace ferrolune::test
