#pragma once

#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentHookInstallError.h"

#include <optional>
#include <utility>

namespace ferrolune::test {

// The case of the `Error` that `body` threw, or nothing when it succeeded.
template <typename Error, typename Body> std::optional<typename Error::Case> failureOf(Body&& body)
{
    try {
        std::forward<Body>(body)();
    } catch (const Error& error) {
        return error.reason();
    }
    return std::nullopt;
}

template <typename Body> auto configFailure(Body&& body)
{
    return failureOf<AgentConfigError>(std::forward<Body>(body));
}

template <typename Body> auto installFailure(Body&& body)
{
    return failureOf<AgentHookInstallError>(std::forward<Body>(body));
}

} // namespace ferrolune::test
