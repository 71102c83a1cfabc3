#pragma once

#include "hooksupport/EnumNames.h"
#include "hooksupport/Instant.h"

#include <nlohmann/json_fwd.hpp>

namespace ferrolune {

// One quota window of a Claude Code status-line sample.
struct AgentHookRateWindow
{
    // Which window; each has its own range of valid percentages.
    enum class Name
    {
        fiveHour,
        sevenDay,
        spendLimit,
    };

    Name name = Name::fiveHour;
    double usedPercentage = 0;
    Instant resetsAt = 0;

    // Latest reset of a window after the moment of its sample: 366 days.
    static constexpr double resetHorizon = 31622400.0;

    // The largest valid `usedPercentage` of a window.
    static double percentageLimit(Name name);

    // Finite, not below 0 and not above the window's limit.
    bool hasValidPercentage() const;

    // Resets strictly after `sampledAt` and no more than `resetHorizon` later.
    bool resetsWithinHorizonOf(Instant sampledAt) const;

    nlohmann::json toJson() const;
    // All three keys are required; throws AgentHookFailure(invalidState).
    static AgentHookRateWindow fromJson(const nlohmann::json& json);

    friend bool operator==(const AgentHookRateWindow&, const AgentHookRateWindow&) = default;
};

template <> struct EnumNames<AgentHookRateWindow::Name>
{
    static constexpr std::array<std::string_view, 3> names{"fiveHour", "sevenDay", "spendLimit"};
};

} // namespace ferrolune
