#include "core/usage/TokenAggregation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace ferrolune {

namespace {

constexpr double pairSeconds = 5;

struct Lineage
{
    std::optional<std::string> parent;
    std::optional<Instant> created;
};

using Lineages = std::unordered_map<std::string, Lineage>;

// An event written before its session was created was copied there from the parent session.
const std::string& owner(const Lineages& lineages, const std::string& thread, Instant date)
{
    const std::string* current = &thread;
    std::unordered_set<std::string> passed;
    for (;;) {
        const auto entry = lineages.find(*current);
        if (entry == lineages.end() || !entry->second.parent || !entry->second.created ||
            !(date < *entry->second.created) || !passed.insert(*current).second)
            return *current;
        current = &*entry->second.parent;
    }
}

std::string secondsText(Instant date)
{
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, unixFromInstant(date), std::chars_format::fixed);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::vector<std::size_t> offsetOrder(const std::vector<TokenEvent>& events)
{
    std::vector<std::size_t> order(events.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&events](std::size_t left, std::size_t right) {
        return events[left].offset < events[right].offset;
    });
    return order;
}

class Counting
{
public:
    Counting(Instant start, Instant until, Instant now, const Calendar& calendar,
             TokenAggregation::Result& result)
        : m_start(start), m_until(until), m_now(now), m_calendar(calendar), m_result(result)
    {}

    void count(const std::string& key, Instant date, const TokenCounts& usage)
    {
        if (date < m_start || !(date < m_until) || date > m_now || !m_counted.insert(key).second)
            return;
        const std::optional<std::int64_t> index = m_calendar.daysBetween(m_start, date);
        if (!index || *index < 0 || *index >= m_result.days.size())
            return;
        DailyTokenUsage& day = m_result.days[static_cast<qsizetype>(*index)];
        std::int64_t input = 0;
        std::int64_t output = 0;
        std::int64_t cached = 0;
        std::int64_t both = 0;
        if (__builtin_add_overflow(day.inputTokens, usage.input, &input) ||
            __builtin_add_overflow(day.outputTokens, usage.output, &output) ||
            __builtin_add_overflow(day.cachedInputTokens, usage.cached, &cached) ||
            __builtin_add_overflow(input, output, &both)) {
            m_result.intrinsicPartial = true;
            return;
        }
        day.inputTokens = input;
        day.outputTokens = output;
        day.cachedInputTokens = cached;
    }

    void markPartialIfInWindow(Instant date)
    {
        if (date >= m_start)
            m_result.intrinsicPartial = true;
    }

private:
    Instant m_start;
    Instant m_until;
    Instant m_now;
    const Calendar& m_calendar;
    TokenAggregation::Result& m_result;
    std::unordered_set<std::string> m_counted;
};

// Codex starts a fork's file with a copy of the parent's history, stamped with the fork's time
// rather than the original times: the leading counts that repeat the parent's running totals are
// the parent's usage, already counted there, and only give the fork its starting totals.
std::size_t
copiedPrefix(const TokenFileState& state, const std::vector<std::size_t>& order,
             const std::unordered_map<std::string, std::unordered_set<std::string>>& totalsByThread)
{
    if (!state.parent || *state.parent == state.thread)
        return 0;
    const auto parent = totalsByThread.find(*state.parent);
    if (parent == totalsByThread.end())
        return 0;
    std::size_t copied = 0;
    for (std::size_t position = 0; position < order.size(); ++position) {
        const TokenEvent& event = state.events[order[position]];
        if (event.response)
            continue;
        if (!parent->second.contains(event.cumulative.signature()))
            break;
        copied = position + 1;
    }
    return copied;
}

} // namespace

std::optional<std::size_t> TokenAggregation::pair(const std::vector<TokenEvent>& events,
                                                  const std::vector<std::size_t>& order, std::size_t position)
{
    const TokenEvent& count = events[order[position]];
    if (count.response || !count.last)
        return std::nullopt;
    std::optional<std::size_t> best;
    double bestDistance = 0;
    for (const std::size_t neighbour : {position - 1, position + 1}) {
        if (neighbour >= order.size()) // also the wrap-around of position 0
            continue;
        const TokenEvent& candidate = events[order[neighbour]];
        const double distance = std::fabs(candidate.date - count.date);
        if (!candidate.response || candidate.counts != *count.last || !(distance <= pairSeconds))
            continue;
        if (!best || distance < bestDistance) {
            best = neighbour;
            bestDistance = distance;
        }
    }
    return best;
}

TokenAggregation::Result TokenAggregation::aggregate(const TokenFileStates& files, Instant start,
                                                     Instant until, Instant now, const Calendar& calendar)
{
    Result result;
    for (int day = 0; day < 7; ++day)
        result.days.append(DailyTokenUsage{calendar.addingDays(start, day).value_or(start), 0, 0, 0});

    Lineages lineages;
    std::vector<std::vector<std::size_t>> orders;
    orders.reserve(files.size());
    for (const auto& [key, state] : files) {
        result.intrinsicPartial = result.intrinsicPartial || state.damaged;
        lineages.try_emplace(state.thread, Lineage{state.parent, state.created});
        orders.push_back(offsetOrder(state.events));
    }

    // The running totals each session's own counts reached, to recognise a fork's copy of them.
    std::unordered_map<std::string, std::unordered_set<std::string>> totalsByThread;
    for (const auto& [key, state] : files)
        for (const TokenEvent& event : state.events)
            if (!event.response)
                totalsByThread[state.thread].insert(event.cumulative.signature());

    std::unordered_set<std::string> paired;
    std::size_t fileIndex = 0;
    for (const auto& [key, state] : files) {
        const std::vector<std::size_t>& order = orders[fileIndex++];
        for (std::size_t position = 0; position < order.size(); ++position) {
            if (!pair(state.events, order, position))
                continue;
            const TokenEvent& count = state.events[order[position]];
            paired.insert(owner(lineages, state.thread, count.date) + ':' + count.cumulative.signature());
        }
    }

    Counting counting(start, until, now, calendar, result);
    fileIndex = 0;
    for (const auto& [key, state] : files) {
        const std::vector<std::size_t>& order = orders[fileIndex++];
        TokenCounts carried;
        TokenCounts previous;
        bool hasPrevious = false;
        std::set<std::int64_t> skipped;
        std::unordered_set<std::string> carriedResponses;
        const std::size_t copied = copiedPrefix(state, order, totalsByThread);
        for (std::size_t position = 0; position < order.size(); ++position) {
            const TokenEvent& event = state.events[order[position]];
            if (event.date > now && (!result.nextFutureEvent || event.date < *result.nextFutureEvent))
                result.nextFutureEvent = event.date;
            if (event.response) {
                if (!skipped.contains(event.offset) && carriedResponses.insert(*event.response).second) {
                    carried.input += event.counts.input;
                    carried.output += event.counts.output;
                    carried.cached += event.counts.cached;
                }
                counting.count("response:" + *event.response, event.date, event.counts);
                continue;
            }
            if (!state.identityVerified) {
                result.intrinsicPartial = true;
                continue;
            }
            const TokenCounts& current = event.cumulative;
            if (const std::optional<std::size_t> record = pair(state.events, order, position);
                record && event.offset < state.events[order[*record]].offset)
                skipped.insert(state.events[order[*record]].offset);
            const std::string& eventOwner = owner(lineages, state.thread, event.date);
            bool keepCarried = false;
            if (position >= copied && !paired.contains(eventOwner + ':' + current.signature())) {
                std::optional<TokenCounts> growth;
                if (hasPrevious && current.input >= previous.input && current.output >= previous.output &&
                    current.cached >= previous.cached &&
                    current.input - previous.input >= current.cached - previous.cached)
                    growth = TokenCounts{current.input - previous.input, current.output - previous.output,
                                         current.cached - previous.cached};
                else if (event.last && *event.last == current)
                    growth = current;
                else
                    counting.markPartialIfInWindow(event.date);
                if (growth && growth->input + growth->output == 0) {
                    keepCarried = true;
                } else if (growth) {
                    const TokenCounts net{growth->input - carried.input, growth->output - carried.output,
                                          growth->cached - carried.cached};
                    if (net.input < 0 || net.output < 0 || net.cached < 0 || net.input < net.cached)
                        counting.markPartialIfInWindow(event.date);
                    else if (net.input + net.output > 0)
                        counting.count("legacy:" + eventOwner + ':' + current.signature() + ':' +
                                           secondsText(event.date),
                                       event.date, net);
                }
            }
            previous = current;
            hasPrevious = true;
            if (!keepCarried)
                carried = TokenCounts{};
        }
    }
    return result;
}

} // namespace ferrolune
