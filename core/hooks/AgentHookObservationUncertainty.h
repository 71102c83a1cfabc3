#pragma once

#include "core/json/JsonEnum.h"

#include <array>

namespace ferrolune {

// Why a phase derived from hook events cannot be taken at face value; absent means trustworthy.
enum class AgentHookObservationUncertainty
{
    noRunSignal,
    missingTurnIdentity,
    ambiguousTurnOrder,
    expired,
    capacityReached,
};

template <> struct EnumNames<AgentHookObservationUncertainty>
{
    static constexpr std::array<std::string_view, 5> names{
        "noRunSignal", "missingTurnIdentity", "ambiguousTurnOrder", "expired", "capacityReached",
    };
};

} // namespace ferrolune
