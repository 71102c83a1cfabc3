// Counting dropped events in metrics/drops.json.
#include "hooksupport/AgentHookEventQueue.h"
#include "hooksupport/AgentHookJson.h"

#include <cstdint>
#include <limits>
#include <map>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;
using Counters = std::map<std::string, std::uint64_t>;

constexpr std::size_t countersBytes = 4096;
// Relay tools finishing at the same moment all count their drops; a short wait with quick
// retries keeps those counts from being lost while still bounding the tool's run.
constexpr double countersLockWait = 1.0;
constexpr double countersLockRetry = 0.001;

// The counters of known failures; an unreadable file counts as empty.
Counters readCounters(const AgentHookDirectory& metrics)
{
    Counters counters;
    try {
        const nlohmann::json object =
            AgentHookJson::parseObject(metrics.read("drops.json", countersBytes), Case::invalidState);
        for (const auto& [key, value] : object.items()) {
            if (!value.is_number_unsigned())
                return {};
            if (enumFromRawValue<Case>(key))
                counters[key] = value.get<std::uint64_t>();
        }
    } catch (const std::exception&) {
        return {};
    }
    return counters;
}

} // namespace

void AgentHookEventQueue::recordDrop(AgentHookFailure::Case failure) const noexcept
{
    try {
        const AgentHookDirectory metrics = root().child("metrics", true);
        const AgentHookFileLock held = metrics.lock("counters.lock", countersLockWait, countersLockRetry);
        Counters counters = readCounters(metrics);
        std::uint64_t& count = counters[std::string(rawValue(failure))];
        if (count < std::numeric_limits<std::uint64_t>::max())
            ++count;
        metrics.atomicWrite(nlohmann::json(counters).dump(), "drops.json");
    } catch (...) {
        // Counting never fails visibly.
    }
}

} // namespace ferrolune
