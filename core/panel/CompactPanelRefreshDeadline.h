#pragma once

#include "hooksupport/Instant.h"

#include <optional>

namespace ferrolune {

// When the panel must next redraw because time alone changes what it shows.
namespace CompactPanelRefreshDeadline {

// The longest the panel waits between redraws.
inline constexpr double longestWait = 15;
// The longest a quota reset label waits.
inline constexpr double longestQuotaWait = 60;

// The first instant after `now` at which the Codex resource sample read at `resourcesObservedAt`
// turns fresh or stale; at most now + 15 s. The tasks' phases need no wake of the panel's own: the
// sessions merge decides them again on its own timer and the panel redraws as the store
// publishes that decision.
Instant next(std::optional<Instant> resourcesObservedAt, Instant now);
// The next instant at which the countdown of a reset at `reset` changes; at most now + 60 s.
Instant quotaReset(Instant reset, Instant now);

} // namespace CompactPanelRefreshDeadline

} // namespace ferrolune
