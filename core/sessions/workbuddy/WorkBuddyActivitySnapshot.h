#pragma once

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

    Instant expiresAt() const { return observedAt + 10; }
    SessionPhase phase(Instant now) const;
    // Equal in everything but when it was observed.
    bool hasSameSource(const WorkBuddyActivitySnapshot& other) const;

    friend bool operator==(const WorkBuddyActivitySnapshot&, const WorkBuddyActivitySnapshot&) = default;
};

} // namespace ferrolune
