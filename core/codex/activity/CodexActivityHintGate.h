#pragma once

#include <optional>

namespace ferrolune {

// Throttle of one log's activity hints: at most one per 30 s of uptime.
struct CodexActivityHintGate
{
    static constexpr double intervalSeconds = 30;

    // The log changed since the last hint.
    bool pending = false;
    // Uptime in seconds at the last hint.
    std::optional<double> lastDelivered;

    // Whether to hint now; a hint not due stays pending.
    bool take(double uptime)
    {
        if (!pending || (lastDelivered && uptime - *lastDelivered < intervalSeconds))
            return false;
        pending = false;
        lastDelivered = uptime;
        return true;
    }
};

} // namespace ferrolune
