/*
 * Takes the thread id out of a session id, and gives nothing if the prefix or the UUID is wrong.
 */
#include "core/codex/CodexSessionID.h"

#include "hooksupport/Uuid.h"

namespace ferrolune {

std::optional<QString> CodexSessionID::threadID(const QString& sessionID)
{
    if (!sessionID.startsWith(sessionPrefix))
        return std::nullopt;
    const QString rest = sessionID.mid(sessionPrefix.size());
    if (!Uuid::isValid(rest.toStdString()))
        return std::nullopt;
    return rest;
}

} // namespace ferrolune
