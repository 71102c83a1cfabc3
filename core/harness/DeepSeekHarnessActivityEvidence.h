#pragma once

#include "core/harness/DeepSeekHarnessSessionState.h"
#include "core/model/PhaseDecision.h"
#include "core/model/SessionPhase.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QSet>
#include <QString>

namespace ferrolune {

// Which dsh sessions the local service reported running, and when it was read. Believed for
// `lifetime` seconds.
struct DeepSeekHarnessActivityEvidence
{
    static constexpr double lifetime = 40;

    Instant observedAt = 0;
    QSet<QString> runningIDs;
    // Every session the service listed.
    QSet<QString> knownIDs;

    DeepSeekHarnessActivityEvidence() = default;
    DeepSeekHarnessActivityEvidence(Instant observed, QSet<QString> running, QSet<QString> known)
        : observedAt(observed), runningIDs(std::move(running)), knownIDs(std::move(known))
    {}
    DeepSeekHarnessActivityEvidence(const QList<DeepSeekHarnessSessionState>& states, Instant observedAt);

    Instant expiresAt() const { return observedAt + lifetime; }
    // From the read on, until `lifetime` after it.
    bool isFresh(Instant at) const;
    // running only while fresh and listed as running, unknown otherwise; held until the
    // freshness changes.
    PhaseDecision decideAt(const QString& sessionID, Instant now) const;
    SessionPhase phase(const QString& sessionID, Instant at) const { return decideAt(sessionID, at).phase; }

    friend bool operator==(const DeepSeekHarnessActivityEvidence&,
                           const DeepSeekHarnessActivityEvidence&) = default;
};

} // namespace ferrolune
