#pragma once

#include "hooksupport/Instant.h"

#include <array>
#include <cstdint>
#include <string>

namespace ferrolune::test {

// A deterministic Codex home of realistic rollout logs and the daily totals (UTC days) a correct
// reader must find in it: sessions of many turns with long lines between token counts, usage
// records beside some counts, sessions resumed after the window started, older files outside
// the window, turns either side of midnight.
struct CodexCorpus
{
    struct Day
    {
        std::int64_t input = 0;
        std::int64_t output = 0;
        std::int64_t cached = 0;
    };

    // The seven days ending with the day of `now`, oldest first.
    std::array<Day, 7> expected{};
    std::int64_t inWindowBytes = 0;
    std::int64_t olderBytes = 0;
    int files = 0;
    int tokenEvents = 0;

    // Writes the home below `home`. File sizes range from 100 KB up to `largestFile`.
    static CodexCorpus generate(const std::string& home, Instant now, std::int64_t inWindowBytes,
                                std::int64_t olderBytes, std::int64_t largestFile, std::uint32_t seed);
};

} // namespace ferrolune::test
