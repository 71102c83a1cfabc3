#pragma once

#include "app/store/WorkbenchPage.h"
#include "core/model/AgentProvider.h"
#include "core/model/UsageSnapshot.h"
#include "core/usage/AccountUsageState.h"
#include "hooksupport/Instant.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// What the usage page asks of the store.
// Its State is what the same views read of the workbench state (WorkbenchState::page).
class UsageIntents
{
public:
    // The usage page: the usage list, the account connections, the Codex connection and its token
    // history, the Claude Code quota sample and the settings the cards and the notice read.
    struct State
    {
        QList<UsageSnapshot> usage;
        UsageTab tab = UsageTab::quota;
        bool showingDemoData = false;
        QHash<AgentProvider, AccountUsageState> accountUsageStates;
        // Per account-quota provider: whether its credential file is readable.
        QHash<AgentProvider, bool> isAvailable;
        // Every agent whose connection is on, Codex included, in catalog order: what tells an
        // empty quota page with sources that give no quota from one with nothing connected.
        QList<AgentProvider> connectedSources;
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

        friend bool operator==(const State&, const State&) = default;
    };

    // Shown: a Codex read when one is due, then every account not read within the last minute.
    virtual void usagePageShown() = 0;
    virtual void refreshCodex(bool force) = 0;
    virtual void setUsageTab(UsageTab tab) = 0;
    virtual void refreshAccountUsage(const AgentProvider& provider) = 0;
    // Saves the setting, then rebuilds the usage list, which switches the token history to match.
    virtual void setLocalTokenHistory(bool enabled) = 0;
    virtual void connectLocalAgent(const AgentProvider& provider) = 0;
    // The opener's refusal, for the card that asked; nothing when it took it or reports none.
    virtual QCoro::Task<std::optional<QString>> openLocalAgent(const AgentProvider& provider) = 0;
    virtual void copyText(const QString& text) = 0;
    // Clears the feature route, then shows the connections page.
    virtual void showConnections() = 0;

protected:
    ~UsageIntents() = default;
};

} // namespace ferrolune
