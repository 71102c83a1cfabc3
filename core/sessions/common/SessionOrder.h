#pragma once

#include "core/model/AgentSession.h"

namespace ferrolune {

// The order of a read's sessions: newest first, equal times by identifier.
inline bool newerThenByID(const AgentSession& left, const AgentSession& right)
{
    if (left.updatedAt != right.updatedAt)
        return left.updatedAt > right.updatedAt;
    return left.id < right.id;
}

} // namespace ferrolune
