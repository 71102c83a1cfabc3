/*
 * Checks how running totals and single usage records from several log files add up to token counts
 * per day, with nothing counted twice. The helpers build events and file states in memory, and
 * aggregate runs them over a fixed seven-day UTC window, so no test reads a file or the real
 * clock. Most tests look at the last day, index 6, which holds their events. The calendar test
 * passes its own window and time zone, and the last test compares whole results under different
 * file keys.
 */
#include "core/usage/TokenAggregation.h"

#include "core/json/InternetDateTime.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace ferrolune::tokenAggregationTest {
namespace {

// The window is derived from noon on 10 March: today is that day's midnight, start is 4 March
// 00:00 and until is 11 March 00:00. That makes seven days, with 10 March at index 6.
const Instant now = *InternetDateTime::parse(std::string_view("2026-03-10T12:00:00Z"));
const Instant today = now - 43200;
const Instant start = today - 6 * 86400;
const Instant until = today + 86400;
const Calendar utc(QTimeZone::utc());

TokenEvent count(std::int64_t offset, Instant date, TokenCounts total,
                 std::optional<TokenCounts> last = std::nullopt)
{
    // No response digest marks this event as a running total. The total fills both count fields,
    // and last, when given, is the share of the latest response.
    return TokenEvent{offset, date, std::nullopt, total, total, last};
}

TokenEvent usage(std::int64_t offset, Instant date, const std::string& response, TokenCounts used)
{
    // The digest identifies the response, so events built from the same text in different files
    // stand for one response.
    return TokenEvent{offset, date, tokenHistoryDigest(response), used, used, std::nullopt};
}

TokenFileState file(std::string thread, std::vector<TokenEvent> events)
{
    TokenFileState state;
    state.thread = std::move(thread);
    state.identityVerified = true;
    state.complete = true;
    state.events = std::move(events);
    return state;
}

// The time in at plays the present: events after it are not counted yet.
TokenAggregation::Result aggregate(const TokenFileStates& files, Instant at = now)
{
    return TokenAggregation::aggregate(files, start, until, at, utc);
}

TEST(TokenAggregationTest, countsEachResponseOnce)
{
    const Instant t = now - 3600;
    struct Case
    {
        const char* name;
        std::vector<TokenEvent> events;
        TokenCounts expected;
        bool partial;
    };
    // Counts are input, output, cached. A record between two totals is taken off their growth: 250
    // - 100 = 150, less the record's 150, leaves 0, so the sum is 100 + 150 = 250. After 3 s a
    // record equal to its count adds nothing. After 6 s it adds its 100, and the next growth of
    // 160 gives only 60 more: 260. A reset from 500 to 20 adds 20 if last is also 20; with last at
    // 10 it adds nothing and the result is partial.
    const Case cases[] = {
        {"growth of running totals",
         {count(1, t, {100, 10, 0}, TokenCounts{100, 10, 0}), count(2, t + 60, {250, 30, 50})},
         {250, 30, 50},
         false},
        {"a record between two counts is subtracted from the growth",
         {count(1, t, {100, 10, 0}, TokenCounts{100, 10, 0}), usage(2, t + 10, "r1", {150, 20, 50}),
          count(3, t + 60, {250, 30, 50}, TokenCounts{150, 20, 50})},
         {250, 30, 50},
         false},
        {"a record 3 s after its count answers it",
         {count(1, t, {100, 10, 0}, TokenCounts{100, 10, 0}), usage(2, t + 3, "r1", {100, 10, 0}),
          count(3, t + 60, {160, 15, 0}, TokenCounts{60, 5, 0})},
         {160, 15, 0},
         false},
        {"a record 6 s after its count is carried into the next one",
         {count(1, t, {100, 10, 0}, TokenCounts{100, 10, 0}), usage(2, t + 6, "r1", {100, 10, 0}),
          count(3, t + 60, {260, 25, 0}, TokenCounts{60, 5, 0})},
         {260, 25, 0},
         false},
        {"a repeated count keeps the carried record",
         {count(1, t, {100, 10, 0}, TokenCounts{100, 10, 0}), usage(2, t + 10, "r1", {50, 5, 0}),
          count(3, t + 20, {100, 10, 0}), count(4, t + 60, {150, 15, 0})},
         {150, 15, 0},
         false},
        {"a count before the window gives the starting totals",
         {count(1, start - 60, {1000, 100, 0}), count(2, t, {1100, 130, 0})},
         {100, 30, 0},
         false},
        {"without it the first count in the window is unknown",
         {count(2, t, {1100, 130, 0}, TokenCounts{100, 30, 0})},
         {0, 0, 0},
         true},
        {"a reset counted in full when its last equals its totals",
         {count(1, t, {500, 50, 0}, TokenCounts{500, 50, 0}),
          count(2, t + 60, {20, 2, 0}, TokenCounts{20, 2, 0})},
         {520, 52, 0},
         false},
        {"a reset otherwise makes the history partial",
         {count(1, t, {500, 50, 0}, TokenCounts{500, 50, 0}),
          count(2, t + 60, {20, 2, 0}, TokenCounts{10, 1, 0})},
         {500, 50, 0},
         true},
        {"a future event waits", {usage(1, now + 60, "r9", {5, 5, 0})}, {0, 0, 0}, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const auto result = aggregate({{"k", file("a", item.events)}});
        const DailyTokenUsage& day = result.days[6];
        // Input, output, cached is the order of TokenCounts, so the day's fields are listed to
        // match it.
        EXPECT_EQ((TokenCounts{day.inputTokens, day.outputTokens, day.cachedInputTokens}), item.expected);
        EXPECT_EQ(result.intrinsicPartial, item.partial);
    }
}

TEST(TokenAggregationTest, countsForkCopiesAndSharedRecordsOnce)
{
    const Instant t = now - 7200;
    TokenFileState parent =
        file("p", {count(1, t, {100, 10, 0}, TokenCounts{100, 10, 0}), usage(2, t + 30, "r1", {40, 4, 0})});
    // The first two events repeat the parent's and predate the fork's creation at t + 500. Only
    // the third is new: it grows by 200 - 100 = 100, of which record r1 explains 40, leaving 60
    // input tokens.
    TokenFileState fork = file("f", {count(1, t, {100, 10, 0}, TokenCounts{100, 10, 0}),
                                     usage(2, t + 30, "r1", {40, 4, 0}), count(3, t + 1000, {200, 20, 0})});
    fork.parent = "p";
    fork.created = t + 500;
    const auto result = aggregate({{"1", parent}, {"2", fork}});
    EXPECT_EQ(result.days[6].inputTokens, 100 + 40 + 60);
    EXPECT_EQ(result.days[6].outputTokens, 10 + 4 + 6);
}

TEST(TokenAggregationTest, countsACopyStampedWithTheForksTimeOnce)
{
    const Instant t = now - 7200;
    const TokenFileState parent = file("p", {count(1, t, {100, 10, 0}, TokenCounts{100, 10, 0}),
                                             count(2, t + 60, {180, 20, 0}, TokenCounts{80, 10, 0})});
    // Codex writes the copy in one burst at the fork's creation, not at the original times.
    TokenFileState fork = file("f", {count(1, t + 500, {100, 10, 0}, TokenCounts{100, 10, 0}),
                                     count(2, t + 500.02, {180, 20, 0}, TokenCounts{80, 10, 0}),
                                     count(3, t + 900, {230, 25, 0}, TokenCounts{50, 5, 0})});
    // The copied events are dated at or just after the creation time, so their dates alone cannot
    // tell them from new ones. The parent gives 180 and the fork's own growth is 230 - 180 = 50.
    fork.parent = "p";
    fork.created = t + 500;
    const auto result = aggregate({{"1", parent}, {"2", fork}});
    EXPECT_EQ(result.days[6].inputTokens, 230);
    EXPECT_EQ(result.days[6].outputTokens, 25);
    EXPECT_FALSE(result.intrinsicPartial);
}

TEST(TokenAggregationTest, marksUnverifiedCountsAndNotesTheNextFutureEvent)
{
    TokenFileState unverified =
        file("a", {count(1, now - 60, {5, 1, 0}, TokenCounts{5, 1, 0}), usage(2, now - 50, "r", {3, 1, 0}),
                   usage(3, now + 90, "later", {1, 1, 0})});
    // Without a verified identity the running total of 5 is left out and the result is partial,
    // while the usage record of 3 still counts.
    unverified.identityVerified = false;
    const auto result = aggregate({{"k", unverified}});
    EXPECT_TRUE(result.intrinsicPartial);
    EXPECT_EQ(result.days[6].inputTokens, 3);
    EXPECT_EQ(result.nextFutureEvent, now + 90);
    // An event dated exactly at the present counts: 3 + 1 = 4.
    EXPECT_EQ(aggregate({{"k", unverified}}, now + 90).days[6].inputTokens, 4);
}

TEST(TokenAggregationTest, placesEventsOnTheDaysOfTheCalendar)
{
    struct Case
    {
        const char* zone;
        const char* day;   // the first day of the window
        const char* event; // an event time
        qsizetype bucket;
    };
    // Fixed steps of 24 hours would fail the first case: six of them from 3 March end at 01:00 on
    // 9 March, after the event at 00:30, which would fall into index 5. The Shanghai event is
    // still 9 March in UTC, so it tests that the given zone decides the day.
    const Case cases[] = {
        // The spring-forward day has 23 hours; the next day still starts at midnight.
        {"America/New_York", "2026-03-03T00:00:00-05:00", "2026-03-09T00:30:00-04:00", 6},
        {"America/New_York", "2026-03-03T00:00:00-05:00", "2026-03-08T23:30:00-04:00", 5},
        // Chile springs forward at midnight: that day starts at 01:00.
        {"America/Santiago", "2026-09-01T00:00:00-04:00", "2026-09-06T01:10:00-03:00", 5},
        {"Asia/Shanghai", "2026-03-04T00:00:00+08:00", "2026-03-10T07:59:00+08:00", 6},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.zone);
        const Calendar calendar{QTimeZone(item.zone)};
        const Instant first = *InternetDateTime::parse(std::string_view(item.day));
        const Instant at = *InternetDateTime::parse(std::string_view(item.event));
        // The present is set one second after the event, so that it is not held back as a future
        // one.
        const auto result =
            TokenAggregation::aggregate({{"k", file("a", {usage(1, at, "r", {7, 1, 0})})}}, first,
                                        *calendar.addingDays(first, 7), at + 1, calendar);
        // Stops the test here on a wrong size, before the lines below index into the list.
        ASSERT_EQ(result.days.size(), 7);
        EXPECT_EQ(result.days[item.bucket].inputTokens, 7);
        for (qsizetype index = 1; index < 7; ++index)
            EXPECT_EQ(result.days[index].date, *calendar.addingDays(first, static_cast<int>(index)));
    }
}

TEST(TokenAggregationTest, givesTheSameTotalsWhateverTheOrderOfFiles)
{
    const Instant t = now - 7200;
    std::vector<TokenFileState> states;
    for (int index = 0; index < 12; ++index) {
        const std::string thread = "t" + std::to_string(index % 4);
        // Three files share each of the four threads, and their times and final totals differ by
        // index: t0 ends at 180, 184 and 188. The shared record is in all twelve files. A result
        // that depended on which file came first could therefore show up as a difference.
        states.push_back(file(thread, {count(1, t + index, {100, 10, 0}, TokenCounts{100, 10, 0}),
                                       usage(2, t + index + 20, "shared", {30, 3, 0}),
                                       count(3, t + index + 60, {180 + index, 20, 0})}));
    }
    std::optional<QList<DailyTokenUsage>> first;
    // The fixed seed makes a failure repeatable.
    std::mt19937 shuffle(7);
    for (int round = 0; round < 5; ++round) {
        std::vector<std::string> keys;
        // Each round uses the same twelve keys, 64 letters each from a to l, and the shuffle
        // changes which state gets which key.
        for (int index = 0; index < 12; ++index)
            keys.push_back(std::string(64, static_cast<char>('a' + index)));
        std::shuffle(keys.begin(), keys.end(), shuffle);
        TokenFileStates files;
        for (int index = 0; index < 12; ++index)
            files.emplace(keys[static_cast<std::size_t>(index)], states[static_cast<std::size_t>(index)]);
        const auto result = aggregate(files);
        // The first round is the reference for the others, so this test proves equal results, not
        // particular numbers.
        if (!first)
            first = result.days;
        EXPECT_EQ(result.days, *first);
    }
}

} // namespace
} // namespace ferrolune::tokenAggregationTest
