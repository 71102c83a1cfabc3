#include "core/servers/OpenCodeActivityEvidence.h"

#include "core/servers/OpenCodeServerClient.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

OpenCodeActivityEvidence OpenCodeActivityEvidence::make(const QList<AgentSession>& sessions,
                                                        Instant observedAt, double lifetime)
{
    OpenCodeActivityEvidence evidence;
    evidence.observedAt = observedAt;
    evidence.lifetime = lifetime;
    const qsizetype count = std::min(sessions.size(), sessionLimit);
    for (qsizetype index = 0; index < count; ++index) {
        const AgentSession& session = sessions.at(index);
        if (session.isDemo || session.provider != AgentProvider::openCode ||
            !session.id.startsWith(OpenCodeServerClient::sessionIDPrefix))
            continue;
        const SessionPhase phase =
            session.phase == SessionPhase::running ? SessionPhase::running : SessionPhase::unknown;
        // One id seen twice in one read says nothing certain about either.
        const auto seen = evidence.phases.constFind(session.id);
        evidence.phases.insert(session.id, seen == evidence.phases.cend() ? phase : SessionPhase::unknown);
    }
    return evidence;
}

namespace {

bool freshIn(PhaseDecision::Edges& edges, const OpenCodeActivityEvidence& evidence)
{
    return edges.from(evidence.observedAt) && edges.before(evidence.expiresAt());
}

} // namespace

bool OpenCodeActivityEvidence::isFresh(Instant at) const
{
    PhaseDecision::Edges edges(at);
    return freshIn(edges, *this);
}

PhaseDecision OpenCodeActivityEvidence::decideAt(const QString& id, Instant now) const
{
    PhaseDecision::Edges edges(now);
    const SessionPhase recorded = phases.value(id, SessionPhase::unknown);
    // An unknown phase stays unknown whatever the time.
    if (recorded == SessionPhase::unknown)
        return edges.decide(recorded);
    return edges.decide(freshIn(edges, *this) ? recorded : SessionPhase::unknown);
}

} // namespace ferrolune
