#pragma once

#include "core/model/AgentSession.h"
#include "core/model/PhaseDecision.h"
#include "core/model/SessionPhase.h"
#include "hooksupport/Instant.h"

#include <QHash>
#include <QList>
#include <QString>

namespace ferrolune {

// The phases of the official OpenCode sessions at one read of the OpenCode server.
struct OpenCodeActivityEvidence
{
    static constexpr double defaultLifetime = 30;
    // How many sessions of one read are looked at, in their given order.
    static constexpr qsizetype sessionLimit = 100;

    Instant observedAt = 0;
    // Session id → phase; only running and unknown occur.
    QHash<QString, SessionPhase> phases;
    // How long the read counts.
    double lifetime = defaultLifetime;

    static OpenCodeActivityEvidence make(const QList<AgentSession>& sessions, Instant observedAt,
                                         double lifetime = defaultLifetime);

    Instant expiresAt() const { return observedAt + lifetime; }
    // From the read until `lifetime` after it.
    bool isFresh(Instant at) const;
    // The recorded phase while the read is fresh at `now`, otherwise unknown; held until the
    // freshness changes.
    PhaseDecision decideAt(const QString& id, Instant now) const;
    SessionPhase phase(const QString& id, Instant at) const { return decideAt(id, at).phase; }

    friend bool operator==(const OpenCodeActivityEvidence&, const OpenCodeActivityEvidence&) = default;
};

} // namespace ferrolune
