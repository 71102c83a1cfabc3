#include "core/model/AgentSession.h"

#include "core/model/ProjectWorkspace.h"

namespace ferrolune {

AgentSession AgentSession::withWorkspace(const std::optional<QString>& workingDirectory, const QString& home,
                                         const QStringList& userFolders) const
{
    AgentSession copy = *this;
    if (!workingDirectory || workingDirectory->isEmpty())
        return copy;
    if (const auto identity = ProjectWorkspace::identity(workingDirectory, home, userFolders)) {
        copy.workspaceKey = identity->key;
        copy.workspacePath = identity->path;
    } else {
        copy.workspaceKey = ProjectWorkspace::notAProjectKey;
        copy.workspacePath.reset();
    }
    return copy;
}

QString AgentSession::sourceKey(const AgentProvider& provider, const QString& sourceSessionID)
{
    return provider.rawValue() + u'\n' + sourceSessionID.toLower();
}

std::optional<QString> AgentSession::sourceKey() const
{
    if (!sourceSessionID)
        return std::nullopt;
    return sourceKey(provider, *sourceSessionID);
}

} // namespace ferrolune
