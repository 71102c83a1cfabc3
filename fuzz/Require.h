#pragma once

#include <cstdlib>

// A broken invariant is a crash, so libFuzzer keeps the input that broke it.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}
