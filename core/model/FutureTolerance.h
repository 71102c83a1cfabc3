#pragma once

namespace ferrolune {

// How far after `now` an instant another program stamped (Codex, the dsh service, a source of
// usage) may lie and still count: that program's clock and ours may differ by this much.
inline constexpr double futureTolerance = 5;

} // namespace ferrolune
