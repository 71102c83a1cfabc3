#pragma once

#include "hooksupport/Instant.h"

#include <QSet>
#include <QString>

namespace ferrolune {

// Which dsh sessions the local service reported running, and when it was read.
struct DeepSeekHarnessActivityEvidence
{
    Instant observedAt = 0;
    QSet<QString> runningIDs;
    // Every session the service listed.
    QSet<QString> knownIDs;

    friend bool operator==(const DeepSeekHarnessActivityEvidence&,
                           const DeepSeekHarnessActivityEvidence&) = default;
};

} // namespace ferrolune
