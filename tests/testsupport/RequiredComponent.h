#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

namespace ferrolune::test {

// Whether a missing component that scripts/setup installs fails the test instead of skipping it:
// CI sets FERROLUNE_REQUIRE_COMPONENTS=1, where its absence is a broken set-up, not a choice.
inline bool componentsRequired()
{
    const char* value = std::getenv("FERROLUNE_REQUIRE_COMPONENTS");
    return value && *value && std::string_view(value) != "0";
}

} // namespace ferrolune::test

// Ends the test unless `available`: skipped on a developer's machine, failed where components
// are required. Use it in a test body or SetUp, as GTEST_SKIP.
#define FERROLUNE_REQUIRE_COMPONENT(available, message)                                                      \
    if (available) {                                                                                         \
    } else if (::ferrolune::test::componentsRequired())                                                      \
        FAIL() << message << " (required: FERROLUNE_REQUIRE_COMPONENTS is set)";                             \
    else                                                                                                     \
        GTEST_SKIP() << message
