#pragma once

#include "core/hooks/AgentConfigPlan.h"
#include "core/hooks/AgentHookQuotaObservation.h"
#include "hooksupport/AgentHookProvider.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <set>

namespace ferrolune {

// The fields of a pending configuration plan that the change preview shows.
struct WorkbenchHookPlan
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

    friend bool operator==(const WorkbenchHookPlan&, const WorkbenchHookPlan&) = default;
};

// The official hook connections: each agent's registration as the cards show it, the one change
// flow of all agents, and Claude Code's status-line quota samples.
struct WorkbenchHooksState
{
    std::set<AgentHookProvider> enabled;
    std::set<AgentHookProvider> quotaEnabled;
    bool busy = false;
    // One message for every card, a Chinese source text.
    std::optional<QString> error;
    std::optional<QUrl> lastBackupURL;
    QList<AgentHookQuotaObservation> quotaSamples;
    std::optional<QString> selectedQuotaID;
    std::optional<WorkbenchHookPlan> pendingPlan;

    friend bool operator==(const WorkbenchHooksState&, const WorkbenchHooksState&) = default;
};

} // namespace ferrolune
