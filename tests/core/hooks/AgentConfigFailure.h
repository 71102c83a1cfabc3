#pragma once

#include "core/hooks/AgentConfigError.h"

#include <optional>

namespace ferrolune::test {

// The case `body` failed with, or nothing when it succeeded.
template <typename Body> std::optional<AgentConfigErrorCase> configFailure(Body&& body)
{
    try {
        body();
    } catch (const AgentConfigError& error) {
        return error.reason();
    }
    return std::nullopt;
}

} // namespace ferrolune::test
