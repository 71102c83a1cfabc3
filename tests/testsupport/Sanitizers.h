#pragma once

namespace ferrolune::test {

// True in the sanitizer builds, which run everything many times slower: cases that repeat a
// run many times repeat it fewer times there, as the sanitizers look at the code paths and the
// plain build at the numbers.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif
#else
inline constexpr bool sanitizedBuild = false;
#endif

} // namespace ferrolune::test
