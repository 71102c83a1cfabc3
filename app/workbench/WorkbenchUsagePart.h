/*
 * Ties the usage page's intents to the building of its state. The part adds no fields of its own,
 * so each build reads current values from the store, services and settings. The shortest intents
 * forward to inherited helpers.
 */
#pragma once

#include "app/workbench/UsageIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

// The usage page's part: the usage list, the account and Codex connections, and the page's
// intents.
class WorkbenchUsagePart final : public WorkbenchPart, public UsageIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    void build(WorkbenchState& state) const override;

    void usagePageShown() override;
    void refreshCodex(bool force) override;
    void setUsageTab(UsageTab tab) override;
    void refreshAccountUsage(const AgentProvider& provider) override;
    void setLocalTokenHistory(bool enabled) override;
    void connectLocalAgent(const AgentProvider& provider) override { connectAgent(provider); }
    QCoro::Task<std::optional<QString>> openLocalAgent(const AgentProvider& provider) override
    {
        // Hands the helper's task straight to the caller without awaiting it, so this method holds
        // no Publishing guard while the task runs.
        return openAgent(provider);
    }
    void copyText(const QString& text) override { copyToClipboard(text); }
    void showConnections() override { showConnectionsPage(); }
};

} // namespace ferrolune
