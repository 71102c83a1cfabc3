#pragma once

#include "core/model/AgentProvider.h"
#include "core/model/UsageSnapshot.h"
#include "core/usage/AccountUsageState.h"
#include "hooksupport/Instant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// The usage page: the usage list, the account connections, the Codex connection and its token
// history, the Claude Code quota sample and the settings the cards and the notice read.
struct WorkbenchUsageState
{
    QList<UsageSnapshot> usage;
    bool showingDemoData = false;
    QHash<AgentProvider, AccountUsageState> accountUsageStates;
    // Per account-quota provider: whether its credential file is readable.
    QHash<AgentProvider, bool> isAvailable;
    bool observationUsageEnabled = true;
    bool codexIsConnected = false;
    bool codexIsRefreshing = false;
    std::optional<QString> codexConnectionError;
    std::optional<Instant> codexLastReadAt;
    QString codexConnectionStatus;
    // The official hooks feed Claude Code's quota sample, and one is read.
    bool claudeQuotaEnabled = false;
    bool claudeQuotaConnected = false;
    // Why the Codex token history could not be read.
    std::optional<QString> historyError;
    // At most how many bytes of Codex's logs the token history has still to read.
    std::int64_t historyBytesLeft = 0;
    // Only true counts as on.
    std::optional<bool> localTokenHistory;
    bool quotaRemaining = true;
    bool quotaCountdown = true;

    friend bool operator==(const WorkbenchUsageState&, const WorkbenchUsageState&) = default;
};

} // namespace ferrolune
