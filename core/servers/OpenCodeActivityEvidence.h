#pragma once

#include "core/model/SessionPhase.h"
#include "hooksupport/Instant.h"

#include <QHash>
#include <QString>

namespace ferrolune {

// The phases of the official OpenCode sessions at one read of the OpenCode server.
struct OpenCodeActivityEvidence
{
    Instant observedAt = 0;
    // Session id → phase; only running and unknown occur.
    QHash<QString, SessionPhase> phases;

    friend bool operator==(const OpenCodeActivityEvidence&, const OpenCodeActivityEvidence&) = default;
};

} // namespace ferrolune
