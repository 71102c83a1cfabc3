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

PhaseDecision OpenCodeActivityEvidence::decideAt(const QString& id, Instant now) const
{
    PhaseDecision::Edges edges(now);
    const SessionPhase recorded = phases.value(id, SessionPhase::unknown);
    // An unknown phase stays unknown whatever the time.
    if (recorded == SessionPhase::unknown)
        return edges.decide(recorded);
    return edges.decide(edges.from(observedAt) && edges.before(expiresAt()) ? recorded
                                                                            : SessionPhase::unknown);
}

} // namespace ferrolune
