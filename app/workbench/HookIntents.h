#pragma once

#include "core/hooks/AgentConfigPlan.h"
#include "core/hooks/AgentHookQuotaObservation.h"
#include "hooksupport/AgentHookProvider.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>
#include <optional>
#include <set>

namespace ferrolune {

// What the official hook cards ask of the store: each starts the controller's operation and does
// not wait for it.
// Its State is what the same views read of the workbench state (WorkbenchState::page).
class HookIntents
{
public:
    // The fields of a pending configuration plan that the change preview shows.
    struct Plan
    {
        QString id;
        AgentHookProvider provider = AgentHookProvider::claude;
        AgentConfigOperation operation = AgentConfigOperation::enable;
        QString targetPath;
        QString preview;
        // The editor's warnings as it wrote them; the view maps the known ones.
        QStringList warnings;
        bool hasChanges = false;
        bool requiresAction = false;

        friend bool operator==(const Plan&, const Plan&) = default;
    };

    // The official hook connections: each agent's registration as the cards show it, the one change
    // flow of all agents, and Claude Code's status-line quota samples.
    struct State
    {
        std::set<AgentHookProvider> enabled;
        std::set<AgentHookProvider> quotaEnabled;
        bool busy = false;
        // Each provider's failure, a Chinese source text, and its last private backup.
        std::map<AgentHookProvider, QString> errors;
        std::map<AgentHookProvider, QUrl> lastBackupURLs;
        QList<AgentHookQuotaObservation> quotaSamples;
        std::optional<QString> selectedQuotaID;
        std::optional<Plan> pendingPlan;

        friend bool operator==(const State&, const State&) = default;
    };

    virtual void previewHooks(AgentHookProvider provider, bool enableQuota, bool removing) = 0;
    virtual void cancelHookPreview() = 0;
    virtual void applyHookPlan(bool backupConsent) = 0;
    virtual void pauseHooks(AgentHookProvider provider) = 0;
    // An id of one of the quota samples, or none to clear the choice.
    virtual void selectQuota(const std::optional<QString>& id) = 0;
    // Opens the folder that holds the provider's last private backup; the opener's refusal,
    // nothing once it took it.
    virtual QCoro::Task<std::optional<QString>> openHookBackupFolder(AgentHookProvider provider) = 0;

protected:
    ~HookIntents() = default;
};

} // namespace ferrolune
