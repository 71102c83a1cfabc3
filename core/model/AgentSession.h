#pragma once

#include "core/json/JsonRecord.h"
#include "core/model/AgentProvider.h"
#include "core/model/ConversationMessage.h"
#include "core/model/EvidenceKind.h"
#include "core/model/PlanStep.h"
#include "core/model/SessionArtifact.h"
#include "core/model/SessionPhase.h"
#include "hooksupport/Instant.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace ferrolune {

// One unit of agent work, as every source of sessions describes it.
struct AgentSession
{
    QString id;
    QString title;
    QString projectName;
    AgentProvider provider;
    SessionPhase phase = SessionPhase::unknown;
    QString summary;
    std::optional<QString> nextStep;
    Instant updatedAt = 0;
    EvidenceKind evidence = EvidenceKind::agentReported;
    QList<PlanStep> steps;
    QList<ConversationMessage> messages;
    QList<SessionArtifact> artifacts;
    bool isDemo = false;
    // A project key ("p-…") or "none"; absent until a working directory was applied.
    std::optional<QString> workspaceKey;
    // Held in memory only: never written to JSON, never read from it.
    std::optional<QString> workspacePath;
    // The steps and artifacts an imported-session archive held, as the compact JSON text of each
    // list, which its writer puts in their place while the lists are empty: nothing shows them,
    // and a file may hold millions, more than their lists would fit in the memory a load may take.
    QByteArray storedSteps;
    QByteArray storedArtifacts;
    // The agent's own identifier of the session where the source knows it (a session log's name,
    // a hook's session id), so that one agent's session is listed once. Held in memory only.
    std::optional<QString> sourceSessionID;

    // A copy stamped with the project identity of `workingDirectory`. An absent or
    // empty directory leaves both workspace fields as they were; a directory that
    // is no project gives the key "none" and no path. `userFolders` as in
    // ProjectWorkspace::identity.
    AgentSession withWorkspace(const std::optional<QString>& workingDirectory, const QString& home,
                               const QStringList& userFolders = {}) const;
    // What one agent's session goes by in every source that knows the agent's own id of it; ids
    // are compared without letter case, as session logs are named either way.
    static QString sourceKey(const AgentProvider& provider, const QString& sourceSessionID);
    std::optional<QString> sourceKey() const;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("title", self.title);
        field("projectName", self.projectName);
        field("provider", self.provider);
        field("phase", self.phase);
        field("summary", self.summary);
        field("nextStep", self.nextStep);
        field("updatedAt", self.updatedAt);
        field("evidence", self.evidence);
        field("steps", self.steps);
        field("messages", self.messages);
        field("artifacts", self.artifacts);
        field("isDemo", self.isDemo);
        field("workspaceKey", self.workspaceKey);
    }

    friend bool operator==(const AgentSession&, const AgentSession&) = default;
};

} // namespace ferrolune
