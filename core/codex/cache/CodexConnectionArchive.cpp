/*
 * Checks an archive as a whole: its schema version, then unique ids, then each session.
 */
#include "core/codex/cache/CodexConnectionArchive.h"

#include "core/codex/CodexSessionID.h"

#include <QSet>

namespace ferrolune {

bool CodexConnectionArchive::isValid() const
{
    if (schemaVersion != currentSchemaVersion)
        return false;
    QSet<QString> ids;
    for (const AgentSession& session : sessions)
        ids.insert(session.id);
    // The set drops repeats: three sessions sharing two ids give 2 against 3. An empty list
    // passes.
    if (ids.size() != sessions.size())
        return false;
    return std::all_of(sessions.cbegin(), sessions.cend(), [](const AgentSession& session) {
        return !session.isDemo && session.provider == AgentProvider::codex &&
               CodexSessionID::threadID(session.id).has_value();
    });
}

} // namespace ferrolune
