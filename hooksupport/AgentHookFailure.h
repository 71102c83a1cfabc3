#pragma once

#include "hooksupport/AgentHookRawValue.h"

#include <exception>

namespace ferrolune {

// Why the hook pipeline dropped an event: the one error every hook support operation throws.
// Carries no message; the raw values key the drop counters.
class AgentHookFailure : public std::exception
{
public:
    enum class Case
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

    explicit AgentHookFailure(Case reason) noexcept : m_reason(reason) {}

    Case reason() const noexcept { return m_reason; }

    // The raw value of the case.
    const char* what() const noexcept override;

    friend bool operator==(const AgentHookFailure& left, const AgentHookFailure& right) noexcept
    {
        return left.m_reason == right.m_reason;
    }

private:
    Case m_reason;
};

template <> struct RawValueNames<AgentHookFailure::Case>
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

} // namespace ferrolune
