#pragma once

#include "hooksupport/AgentHookFailure.h"

#include <gtest/gtest.h>

namespace ferrolune {

// Passes when `body` throws AgentHookFailure with exactly `expected`; any other exception escapes
// to the test, so a foreign exception is reported as the fault it is.
template <typename Body>::testing::AssertionResult failsWith(Body&& body, AgentHookFailure::Case expected)
{
    try {
        body();
    } catch (const AgentHookFailure& failure) {
        if (failure.reason() == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "failed with " << failure.what() << " instead of " << rawValue(expected);
    }
    return ::testing::AssertionFailure() << "did not fail; expected " << rawValue(expected);
}

} // namespace ferrolune
