#pragma once

#include "core/model/Calendar.h"
#include "core/model/DailyTokenUsage.h"
#include "core/usage/TokenHistoryRecords.h"

#include <QList>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ferrolune {

// Turns the token events of all tracked rollout files into seven daily buckets, counting each
// model response once: usage records by their response, token counts by the growth of their
// running totals, copies in forked files once for the session that first wrote them.
class TokenAggregation final
{
public:
    // What a fork copied from a parent session that no tracked file holds (its file is older
    // than the window): the parent's running totals and usage records before the window.
    struct ParentHistory
    {
        std::vector<TokenCounts> totals;
        std::vector<TokenResponse> responses;
    };
    // By the parent's session digest.
    using ParentHistories = std::map<std::string, ParentHistory>;

    struct Result
    {
        QList<DailyTokenUsage> days;
        bool intrinsicPartial = false;
        // The earliest event later than `now`: the buckets change when it falls due.
        std::optional<Instant> nextFutureEvent;
    };

    // `start` is the first day's start, `until` the start of the day after the seventh.
    static Result aggregate(const TokenFileStates& files, Instant start, Instant until, Instant now,
                            const Calendar& calendar, const ParentHistories& untrackedParents = {});

    // The usage record (by position in `order`) that answers the token count at `position`.
    static std::optional<std::size_t> pair(const std::vector<TokenEvent>& events,
                                           std::span<const std::size_t> order, std::size_t position);
};

} // namespace ferrolune
