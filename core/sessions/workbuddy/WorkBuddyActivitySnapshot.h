#pragma once

#include "core/model/PhaseDecision.h"
#include "core/model/SessionPhase.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What one WorkBuddy session was doing when its row was last seen, for its live phase.
struct WorkBuddyActivitySnapshot
{
    QString status;
    Instant sourceUpdatedAt = 0;
    std::optional<Instant> lastActivityAt;
    std::optional<QString> model;
    Instant observedAt = 0;
    std::optional<Instant> applicationLaunchedAt;

    // How long a read counts after it was taken.
    static constexpr double lifetime = 10;
    // How far its instants may lie after `now` and still count (clock differences).
    static constexpr double tolerance = 1;

    Instant expiresAt() const { return observedAt + lifetime; }
    // The phase at `now` and until when it holds: unknown unless WorkBuddy's launch is known and
    // the read is fresh (from `tolerance` before it to its expiry, both included).
    PhaseDecision decideAt(Instant now) const;
    SessionPhase phase(Instant now) const { return decideAt(now).phase; }
    // Equal in everything but when it was observed.
    bool hasSameSource(const WorkBuddyActivitySnapshot& other) const;

    friend bool operator==(const WorkBuddyActivitySnapshot&, const WorkBuddyActivitySnapshot&) = default;
};

} // namespace ferrolune
