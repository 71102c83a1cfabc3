#pragma once

#include "core/continuity/IdleProjectDecision.h"

#include <QList>

namespace ferrolune {

// The content of idle-projects.json: the idle threshold and the user's decisions.
struct IdleProjectArchive
{
    int thresholdDays = 7;
    QList<IdleProjectDecision> decisions;

    friend bool operator==(const IdleProjectArchive&, const IdleProjectArchive&) = default;
};

} // namespace ferrolune
