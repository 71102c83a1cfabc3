#pragma once

#include "hooksupport/AgentHookFailure.h"

#include <string>

namespace ferrolune::test {

// The raw value of the AgentHookFailure that `body` throws, or "" when it succeeds:
// readable in expectations such as EXPECT_EQ(failureOf(...), "unsafePath").
template <typename Body> std::string failureOf(Body&& body)
{
    try {
        body();
    } catch (const AgentHookFailure& failure) {
        return failure.what();
    }
    return {};
}

} // namespace ferrolune::test
