#include "core/servers/OpenCodeActivityEvidence.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

OpenCodeActivityEvidence OpenCodeActivityEvidence::make(const QList<AgentSession>& sessions,
                                                        Instant observedAt)
{
    OpenCodeActivityEvidence evidence;
    evidence.observedAt = observedAt;
    const qsizetype count = std::min(sessions.size(), sessionLimit);
    for (qsizetype index = 0; index < count; ++index) {
        const AgentSession& session = sessions.at(index);
        if (session.isDemo || session.provider != AgentProvider::openCode ||
            !session.id.startsWith(u"opencode-official-"_s))
            continue;
        const SessionPhase phase =
            session.phase == SessionPhase::running ? SessionPhase::running : SessionPhase::unknown;
        // One id seen twice in one read says nothing certain about either.
        const auto seen = evidence.phases.constFind(session.id);
        evidence.phases.insert(session.id, seen == evidence.phases.cend() ? phase : SessionPhase::unknown);
    }
    return evidence;
}

SessionPhase OpenCodeActivityEvidence::phase(const QString& id, Instant at) const
{
    if (!(at >= observedAt && at < expiresAt()))
        return SessionPhase::unknown;
    return phases.value(id, SessionPhase::unknown);
}

} // namespace ferrolune
