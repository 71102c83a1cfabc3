/*
 * Derives a phase from a stored status word and several instants. decideAt() first tests the
 * launch, the age of the read and the source time, and only then looks at the word. The time tests
 * and the resulting decision go through one Edges object made for `now`.
 */
#include "core/sessions/workbuddy/WorkBuddyActivitySnapshot.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace ferrolune {

PhaseDecision WorkBuddyActivitySnapshot::decideAt(Instant now) const
{
    PhaseDecision::Edges edges(now);
    const auto unknown = [&] { return edges.decide(SessionPhase::unknown); };
    if (!applicationLaunchedAt)
        return unknown();
    // A read observed at 100 counts from 99 to 110.
    if (!edges.from(observedAt - tolerance) || !edges.through(expiresAt()))
        return unknown();
    if (!edges.from(sourceUpdatedAt - tolerance))
        return unknown();
    const QString word = status.toLower();
    if (word == u"working"_s || word == u"planning"_s || word == u"running"_s) {
        // Activity from before WorkBuddy's current launch says nothing about now.
        const Instant latest =
            std::max(lastActivityAt.value_or(-std::numeric_limits<Instant>::infinity()), sourceUpdatedAt);
        // With a launch at 50, activity at 40 and a source update at 45, `latest` is 45 and the
        // phase unknown; either one at 50 or later is enough.
        if (!(latest >= *applicationLaunchedAt))
            return unknown();
        return edges.from(lastActivityAt.value_or(sourceUpdatedAt) - tolerance)
                   ? edges.decide(SessionPhase::running)
                   : unknown();
    }
    if (word == u"completed"_s || word == u"terminated"_s || word == u"archived"_s)
        return edges.decide(SessionPhase::turnEnded);
    if (word == u"failed"_s || word == u"error"_s)
        return edges.decide(SessionPhase::failed);
    return unknown();
}

bool WorkBuddyActivitySnapshot::hasSameSource(const WorkBuddyActivitySnapshot& other) const
{
    return status == other.status && sourceUpdatedAt == other.sourceUpdatedAt &&
           lastActivityAt == other.lastActivityAt && model == other.model &&
           applicationLaunchedAt == other.applicationLaunchedAt;
}

} // namespace ferrolune
