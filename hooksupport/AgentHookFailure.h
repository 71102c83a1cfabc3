#pragma once

#include "hooksupport/TypedError.h"

namespace ferrolune {

// The cases of AgentHookFailure, named AgentHookFailure::Case.
enum class AgentHookFailureCase
{
    invalidInput,
    unsupportedEvent,
    disabled,
    staleGeneration,
    unsafePath,
    invalidState,
    io,
    full,
    expired,
    busy,
    deadline,
    processFailure,
};

template <> struct EnumNames<AgentHookFailureCase>
{
    static constexpr std::array<std::string_view, 12> names{
        "invalidInput", "unsupportedEvent",
        "disabled",     "staleGeneration",
        "unsafePath",   "invalidState",
        "io",           "full",
        "expired",      "busy",
        "deadline",     "processFailure",
    };
};

// Why the hook pipeline dropped an event: the one error every hook support operation throws.
// Carries no message; the raw values key the drop counters.
class AgentHookFailure final : public TypedError<AgentHookFailureCase>
{
public:
    using TypedError::TypedError;
};

} // namespace ferrolune
