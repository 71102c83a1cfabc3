#pragma once

#include "core/model/Calendar.h"
#include "core/model/DailyTokenUsage.h"
#include "core/usage/TokenHistoryRecords.h"

#include <QList>
#include <optional>
#include <span>

namespace ferrolune {

// Turns the token events of all tracked rollout files into seven daily buckets, counting each
// model response once: usage records by their response, token counts by the growth of their
// running totals, copies in forked files once for the session that first wrote them.
class TokenAggregation final
{
public:
    struct Result
    {
        QList<DailyTokenUsage> days;
        bool intrinsicPartial = false;
        // The earliest event later than `now`: the buckets change when it falls due.
        std::optional<Instant> nextFutureEvent;
    };

    // `start` is the first day's start, `until` the start of the day after the seventh.
    static Result aggregate(const TokenFileStates& files, Instant start, Instant until, Instant now,
                            const Calendar& calendar);

    // The usage record (by position in `order`) that answers the token count at `position`.
    static std::optional<std::size_t> pair(const std::vector<TokenEvent>& events,
                                           std::span<const std::size_t> order, std::size_t position);
};

} // namespace ferrolune
