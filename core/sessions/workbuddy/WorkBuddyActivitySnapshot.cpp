#include "core/sessions/workbuddy/WorkBuddyActivitySnapshot.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace ferrolune {

SessionPhase WorkBuddyActivitySnapshot::phase(Instant now) const
{
    if (!applicationLaunchedAt)
        return SessionPhase::unknown;
    if (!(observedAt - 1 <= now && now <= expiresAt()))
        return SessionPhase::unknown;
    if (!(sourceUpdatedAt <= now + 1))
        return SessionPhase::unknown;
    const QString word = status.toLower();
    if (word == u"working"_s || word == u"planning"_s || word == u"running"_s) {
        // Activity from before WorkBuddy's current launch says nothing about now.
        const Instant latest =
            std::max(lastActivityAt.value_or(-std::numeric_limits<Instant>::infinity()), sourceUpdatedAt);
        const Instant last = lastActivityAt.value_or(sourceUpdatedAt);
        return latest >= *applicationLaunchedAt && last <= now + 1 ? SessionPhase::running
                                                                   : SessionPhase::unknown;
    }
    if (word == u"completed"_s || word == u"terminated"_s || word == u"archived"_s)
        return SessionPhase::turnEnded;
    if (word == u"failed"_s || word == u"error"_s)
        return SessionPhase::failed;
    return SessionPhase::unknown;
}

bool WorkBuddyActivitySnapshot::hasSameSource(const WorkBuddyActivitySnapshot& other) const
{
    return status == other.status && sourceUpdatedAt == other.sourceUpdatedAt &&
           lastActivityAt == other.lastActivityAt && model == other.model &&
           applicationLaunchedAt == other.applicationLaunchedAt;
}

} // namespace ferrolune
