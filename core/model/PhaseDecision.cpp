#include "core/model/PhaseDecision.h"

#include <cmath>

namespace ferrolune {

// Written so that a NaN instant or edge fails every test and is never kept.

bool PhaseDecision::Edges::from(Instant edge)
{
    const bool after = m_now >= edge;
    if (m_now < edge)
        holdsUntil(edge);
    return after;
}

bool PhaseDecision::Edges::before(Instant edge)
{
    const bool ahead = m_now < edge;
    if (ahead)
        holdsUntil(edge);
    return ahead;
}

bool PhaseDecision::Edges::through(Instant edge)
{
    const bool within = m_now <= edge;
    if (within)
        holdsUntil(edge);
    return within;
}

void PhaseDecision::Edges::holdsUntil(Instant edge)
{
    if (std::isfinite(edge) && (!m_until || edge < *m_until))
        m_until = edge;
}

} // namespace ferrolune
