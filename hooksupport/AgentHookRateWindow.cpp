/*
 * Checks a quota window's percentage and reset time, and converts the window to and from JSON
 * under the same three keys.
 */
#include "hooksupport/AgentHookRateWindow.h"

#include "hooksupport/AgentHookJson.h"

#include <cmath>

namespace ferrolune {

// A value of 250 passes for spendLimit but fails for fiveHour and sevenDay.
double AgentHookRateWindow::percentageLimit(Name name)
{
    return name == Name::spendLimit ? 1000000.0 : 100.0;
}

bool AgentHookRateWindow::hasValidPercentage() const
{
    // Written as positive tests so that NaN fails them.
    return std::isfinite(usedPercentage) && usedPercentage >= 0 && usedPercentage <= percentageLimit(name);
}

bool AgentHookRateWindow::resetsWithinHorizonOf(Instant sampledAt) const
{
    // For a sample at 1000, a reset at 1000 fails and one at 31623400 is the last that passes.
    return resetsAt > sampledAt && resetsAt <= sampledAt + resetHorizon;
}

nlohmann::json AgentHookRateWindow::toJson() const
{
    return {{"name", name}, {"usedPercentage", usedPercentage}, {"resetsAt", resetsAt}};
}

AgentHookRateWindow AgentHookRateWindow::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        throw AgentHookFailure(AgentHookFailure::Case::invalidState);
    return {
        .name = AgentHookJson::required(json, "name").get<Name>(),
        .usedPercentage = AgentHookJson::requiredNumber(json, "usedPercentage"),
        .resetsAt = AgentHookJson::requiredNumber(json, "resetsAt"),
    };
}

} // namespace ferrolune
