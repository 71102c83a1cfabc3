#pragma once

#include "core/json/JsonRecord.h"
#include "hooksupport/Instant.h"

#include <cstdint>

namespace ferrolune {

// The tokens one account used on one day.
struct DailyTokenUsage
{
    Instant date = 0; // the start of the day in the reader's calendar
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    std::int64_t cachedInputTokens = 0; // part of inputTokens

    std::int64_t totalTokens() const { return inputTokens + outputTokens; }

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("date", self.date);
        field("inputTokens", self.inputTokens);
        field("outputTokens", self.outputTokens);
        field("cachedInputTokens", self.cachedInputTokens);
    }

    friend bool operator==(const DailyTokenUsage&, const DailyTokenUsage&) = default;
};

} // namespace ferrolune
