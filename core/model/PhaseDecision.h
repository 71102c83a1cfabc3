#pragma once

#include "core/model/SessionPhase.h"
#include "hooksupport/Instant.h"

#include <optional>

namespace ferrolune {

// What one piece of live evidence says of a session at one instant, and until when that holds.
struct PhaseDecision
{
    SessionPhase phase = SessionPhase::unknown;
    // The first instant after the decision at which the evidence may say another phase; none
    // while only new evidence can change it.
    std::optional<Instant> until;

    // A rule deciding at `now`: each test of a window's edge says on which side `now` lies and
    // keeps the edge when it lies ahead, so a rule names each of its edges once.
    class Edges
    {
    public:
        explicit Edges(Instant now) : m_now(now) {}

        // From `edge` on (now >= edge).
        bool from(Instant edge);
        // Before `edge` (now < edge).
        bool before(Instant edge);
        // Up to `edge` included (now <= edge): it changes just past `edge`, so `edge` counts also
        // when it is now.
        bool through(Instant edge);
        // `decided`, held until the first edge kept.
        PhaseDecision decide(SessionPhase decided) const { return {decided, m_until}; }

    private:
        void holdsUntil(Instant edge);

        Instant m_now;
        std::optional<Instant> m_until;
    };

    friend bool operator==(const PhaseDecision&, const PhaseDecision&) = default;
};

} // namespace ferrolune
