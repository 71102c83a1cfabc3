#pragma once

#include <cstddef>

// The bounds every stage of the hook pipeline enforces.
namespace ferrolune::AgentHookLimits {

// Largest hook input read from an agent and accepted by the projection.
inline constexpr std::size_t inputBytes = 1048576;
// Largest encoded event record in the queue.
inline constexpr std::size_t eventBytes = 4096;
// Most live event records in the queue, and the consumer's de-duplication memory.
inline constexpr std::size_t eventCount = 2000;
// Most bytes of live event records in the queue.
inline constexpr std::size_t queueBytes = 4194304;
// Seconds an event record stays acceptable after it was received.
inline constexpr double eventLifetime = 300.0;
// Seconds after which a ".write-" temporary counts as left behind by a writer that died.
inline constexpr double temporaryLifetime = 60.0;
// Relay front ends that may work at once.
inline constexpr std::size_t concurrency = 4;

} // namespace ferrolune::AgentHookLimits
