#include "core/sessions/common/LocalDirectorySnapshot.h"

#include <algorithm>

namespace ferrolune {

void LocalDirectorySnapshot::sortNewestFirst()
{
    std::stable_sort(
        sessions.begin(), sessions.end(),
        [](const AgentSession& left, const AgentSession& right) { return left.updatedAt > right.updatedAt; });
}

void LocalDirectorySnapshot::keepFirst(int limit)
{
    if (sessions.size() > limit) {
        limited = true;
        sessions.resize(limit);
    }
}

} // namespace ferrolune
