#include "core/usage/TokenAggregation.h"

#include "core/usage/FlatHashSet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>
#include <tuple>
#include <unordered_map>

namespace ferrolune {

namespace {

constexpr double pairSeconds = 5;
constexpr std::uint32_t none = UINT32_MAX;
constexpr std::size_t prefetchDistance = 8;

// libstdc++ hashes integers to themselves; running totals need their bits mixed.
std::size_t mix(std::uint64_t value)
{
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(value ^ (value >> 31));
}

// A count's identity across copies: the session that first wrote it, its running totals and,
// when `dated` (counted growth), its time. It refers to its event rather than holding the
// totals, and keeps part of its hash to turn most mismatches away without reading the event:
// half the memory of the keys themselves at 250,000 events.
template <bool dated> class CountKey
{
public:
    CountKey() = default;
    CountKey(std::uint32_t owner, const TokenEvent& event)
        : m_event(&event), m_owner(owner), m_tag(static_cast<std::uint32_t>(hash() >> 32))
    {}

    Instant date() const { return m_event->date; }
    std::uint32_t owner() const { return m_owner; }
    bool empty() const { return m_event == nullptr; }

    std::uint64_t hash() const
    {
        const std::uint64_t date = dated ? std::bit_cast<std::uint64_t>(m_event->date) : 0;
        // Each part spread by its own odd factor, then mixed once: a table lookup computes this
        // a few times, and a chain of mixes per part cost more than the lookup itself.
        const TokenCounts& counts = m_event->cumulative;
        return mix((static_cast<std::uint64_t>(counts.input) * 0x9e3779b97f4a7c15ULL) ^
                   (static_cast<std::uint64_t>(counts.output) * 0xc2b2ae3d27d4eb4fULL) ^
                   (static_cast<std::uint64_t>(counts.cached) * 0x165667b19e3779f9ULL) ^
                   (date * 0xd6e8feb86659fd93ULL) ^ (std::uint64_t{m_owner} * 0xff51afd7ed558ccdULL));
    }

    friend bool operator==(const CountKey& left, const CountKey& right)
    {
        return left.m_tag == right.m_tag && left.m_owner == right.m_owner &&
               left.m_event->cumulative == right.m_event->cumulative &&
               (!dated || left.m_event->date == right.m_event->date);
    }

private:
    const TokenEvent* m_event = nullptr;
    std::uint32_t m_owner = 0;
    std::uint32_t m_tag = 0;
};

struct CountKeyHash
{
    template <bool dated> std::size_t operator()(const CountKey<dated>& key) const noexcept
    {
        return static_cast<std::size_t>(key.hash());
    }
    template <bool dated> static bool empty(const CountKey<dated>& key) { return key.empty(); }
};

using PairedKey = CountKey<false>;
using GrowthKey = CountKey<true>;

// Count keys in a table per session that owns them: a key only ever equals one of the same
// owner, and the keys of the file at hand then sit in a table small enough to stay in cache.
// Each table is sized once, for `counts[owner]` keys.
template <typename Key> class KeysByOwner
{
public:
    explicit KeysByOwner(const std::vector<std::size_t>& counts) : m_tables(counts.size())
    {
        for (std::size_t owner = 0; owner < counts.size(); ++owner)
            if (counts[owner] > 0)
                m_tables[owner].reserve(counts[owner]);
    }

    bool insert(const Key& key) { return m_tables.at(key.owner()).insert(key); }
    void prefetch(const Key& key) const
    {
        if (key.owner() < m_tables.size())
            m_tables[key.owner()].prefetch(key);
    }
    bool contains(const Key& key) const
    {
        return key.owner() < m_tables.size() && m_tables[key.owner()].contains(key);
    }

private:
    std::vector<FlatHashSet<Key, CountKeyHash>> m_tables;
};
// A response by where its digest is held (an event or a parent's history, which outlive the
// aggregation), with the digest's leading bytes at hand: most mismatches are told without
// reading the digest.
class ResponseKey
{
public:
    ResponseKey() = default;
    explicit ResponseKey(const TokenResponse& response) : m_response(&response)
    {
        std::memcpy(&m_head, response.key().data(), sizeof m_head);
    }

    std::uint64_t head() const { return m_head; }
    bool empty() const { return m_response == nullptr; }

    friend bool operator==(const ResponseKey& left, const ResponseKey& right)
    {
        return left.m_head == right.m_head && *left.m_response == *right.m_response;
    }

private:
    const TokenResponse* m_response = nullptr;
    std::uint64_t m_head = 0;
};

struct ResponseHash
{
    std::size_t operator()(const ResponseKey& key) const noexcept { return mix(key.head()); }
    static bool empty(const ResponseKey& key) { return key.empty(); }
};

using Responses = FlatHashSet<ResponseKey, ResponseHash>;

// The running totals a session's own counts reached, by session, sorted for lookup.
struct ThreadTotals
{
    std::uint32_t thread;
    TokenCounts totals;

    friend auto operator<=>(const ThreadTotals& left, const ThreadTotals& right)
    {
        return std::tie(left.thread, left.totals.input, left.totals.output, left.totals.cached) <=>
               std::tie(right.thread, right.totals.input, right.totals.output, right.totals.cached);
    }
    friend bool operator==(const ThreadTotals&, const ThreadTotals&) = default;
};

// Sessions by a small number, with where each was forked from and when it was created.
class Lineages
{
public:
    std::uint32_t id(const std::string& thread)
    {
        const auto [entry, added] = m_ids.try_emplace(thread, static_cast<std::uint32_t>(m_parents.size()));
        if (added) {
            m_parents.push_back(none);
            m_created.push_back(std::nullopt);
            m_known.push_back(false);
        }
        return entry->second;
    }

    // The first state met for a session keeps its entry.
    void note(std::uint32_t thread, std::optional<std::uint32_t> parent, std::optional<Instant> created)
    {
        if (m_known[thread])
            return;
        m_known[thread] = true;
        m_parents[thread] = parent.value_or(none);
        m_created[thread] = created;
    }

    // An event written before its session was created was copied there from the parent session.
    std::uint32_t owner(std::uint32_t thread, Instant date)
    {
        m_passed.clear();
        for (std::uint32_t current = thread;;) {
            if (m_parents[current] == none || !m_created[current] || !(date < *m_created[current]) ||
                std::find(m_passed.begin(), m_passed.end(), current) != m_passed.end())
                return current;
            m_passed.push_back(current);
            current = m_parents[current];
        }
    }

    std::size_t size() const { return m_parents.size(); }

private:
    std::unordered_map<std::string, std::uint32_t> m_ids;
    std::vector<std::uint32_t> m_parents;
    std::vector<std::optional<Instant>> m_created;
    std::vector<bool> m_known;
    std::vector<std::uint32_t> m_passed;
};

// Events are appended as their lines are read, so nearly every file is already in offset order
// and shares the one identity order; only the others get an order of their own.
class OffsetOrders
{
public:
    explicit OffsetOrders(std::size_t files) { m_orders.reserve(files); }

    void add(const std::vector<TokenEvent>& events)
    {
        const auto earlier = [](const TokenEvent& left, const TokenEvent& right) {
            return left.offset < right.offset;
        };
        if (std::is_sorted(events.begin(), events.end(), earlier)) {
            m_orders.push_back(Order{none, events.size()});
            m_longest = std::max(m_longest, events.size());
            return;
        }
        std::vector<std::size_t> order(events.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&events](std::size_t left, std::size_t right) {
            return events[left].offset < events[right].offset;
        });
        m_orders.push_back(Order{static_cast<std::uint32_t>(m_sorted.size()), events.size()});
        m_sorted.push_back(std::move(order));
    }

    // Call once every file was added.
    void finish()
    {
        m_identity.resize(m_longest);
        std::iota(m_identity.begin(), m_identity.end(), std::size_t{0});
    }

    std::span<const std::size_t> operator[](std::size_t file) const
    {
        const Order& order = m_orders[file];
        if (order.sorted == none)
            return std::span<const std::size_t>(m_identity.data(), order.size);
        return m_sorted[order.sorted];
    }

private:
    struct Order
    {
        std::uint32_t sorted;
        std::size_t size;
    };
    std::vector<Order> m_orders;
    std::vector<std::vector<std::size_t>> m_sorted;
    std::vector<std::size_t> m_identity;
    std::size_t m_longest = 0;
};

class Counting
{
public:
    // Sized once for every usage record and, per owner, every count without an answering record
    // (only those grow): growing a table of a quarter million keys would hold the old one and the
    // new one at once, and a table larger than its keys costs cache misses.
    Counting(Instant start, Instant until, Instant now, const Calendar& calendar, std::size_t usageRecords,
             const std::vector<std::size_t>& unpairedCounts, TokenAggregation::Result& result)
        : m_start(start), m_until(until), m_now(now), m_result(result), m_growth(unpairedCounts)
    {
        m_responses.reserve(usageRecords);
        for (int day = 1; day <= 7; ++day)
            m_boundaries.push_back(calendar.addingDays(start, day).value_or(until));
    }

    bool due(Instant date) const { return date >= m_start && date < m_until && date <= m_now; }

    void countResponse(const TokenResponse& response, Instant date, const TokenCounts& usage)
    {
        if (due(date) && m_responses.insert(ResponseKey(response)))
            add(date, usage);
    }

    // A response already counted before the window, in a file no longer tracked.
    void settle(const TokenResponse& response) { m_responses.insert(ResponseKey(response)); }

    void countGrowth(const GrowthKey& key, const TokenCounts& usage)
    {
        if (due(key.date()) && m_growth.insert(key))
            add(key.date(), usage);
    }

    // Loads ahead the places that counting this event would look at first.
    void prefetch(const TokenEvent& event, std::uint32_t owner) const
    {
        if (!due(event.date))
            return;
        if (event.isUsage())
            m_responses.prefetch(ResponseKey(event.response()));
        else
            m_growth.prefetch(GrowthKey(owner, event));
    }

    void markPartialIfInWindow(Instant date)
    {
        if (date >= m_start)
            m_result.intrinsicPartial = true;
    }

private:
    void add(Instant date, const TokenCounts& usage)
    {
        // The day whose start is the last one not after the date.
        const auto bucket = static_cast<qsizetype>(
            std::upper_bound(m_boundaries.begin(), m_boundaries.end(), date) - m_boundaries.begin());
        if (bucket >= m_result.days.size())
            return;
        DailyTokenUsage& day = m_result.days[bucket];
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

    Instant m_start;
    Instant m_until;
    Instant m_now;
    std::vector<Instant> m_boundaries;
    TokenAggregation::Result& m_result;
    Responses m_responses;
    KeysByOwner<GrowthKey> m_growth;
};

// Codex starts a fork's file with a copy of the parent's history, stamped with the fork's time
// rather than the original times: the leading counts that repeat the parent's running totals are
// the parent's usage, already counted there, and only give the fork its starting totals.
std::size_t copiedPrefix(const TokenFileState& state, std::uint32_t parent,
                         std::span<const std::size_t> order, const std::vector<ThreadTotals>& totalsByThread)
{
    if (parent == none)
        return 0;
    std::size_t copied = 0;
    for (std::size_t position = 0; position < order.size(); ++position) {
        const TokenEvent& event = state.events[order[position]];
        if (event.isUsage())
            continue;
        if (!std::binary_search(totalsByThread.begin(), totalsByThread.end(),
                                ThreadTotals{parent, event.cumulative}))
            break;
        copied = position + 1;
    }
    return copied;
}

} // namespace

std::optional<std::size_t> TokenAggregation::pair(const std::vector<TokenEvent>& events,
                                                  std::span<const std::size_t> order, std::size_t position)
{
    const TokenEvent& count = events[order[position]];
    if (!count.hasLast())
        return std::nullopt;
    std::optional<std::size_t> best;
    double bestDistance = 0;
    for (const std::size_t neighbour : {position - 1, position + 1}) {
        if (neighbour >= order.size()) // also the wrap-around of position 0
            continue;
        const TokenEvent& candidate = events[order[neighbour]];
        const double distance = std::fabs(candidate.date - count.date);
        if (!candidate.isUsage() || candidate.counts != *count.last() || !(distance <= pairSeconds))
            continue;
        if (!best || distance < bestDistance) {
            best = neighbour;
            bestDistance = distance;
        }
    }
    return best;
}

TokenAggregation::Result TokenAggregation::aggregate(const TokenFileStates& files, Instant start,
                                                     Instant until, Instant now, const Calendar& calendar,
                                                     const ParentHistories& untrackedParents)
{
    Result result;
    for (int day = 0; day < 7; ++day)
        result.days.append(DailyTokenUsage{calendar.addingDays(start, day).value_or(start), 0, 0, 0});

    Lineages lineages;
    std::vector<std::uint32_t> threads;
    std::vector<std::uint32_t> parents;
    OffsetOrders orders(files.size());
    threads.reserve(files.size());
    parents.reserve(files.size());
    std::size_t events = 0;
    for (const auto& [key, state] : files) {
        events += state.events.size();
        result.intrinsicPartial = result.intrinsicPartial || state.damaged;
        const std::uint32_t thread = lineages.id(state.thread);
        const std::optional<std::uint32_t> parent =
            state.parent ? std::optional(lineages.id(*state.parent)) : std::nullopt;
        lineages.note(thread, parent, state.created);
        threads.push_back(thread);
        parents.push_back(parent && *state.parent != state.thread ? *parent : none);
        orders.add(state.events);
    }
    orders.finish();

    // Only sessions something was forked from need their totals, to recognise a fork's copy.
    std::vector<bool> forked(lineages.size(), false);
    for (const std::uint32_t parent : parents)
        if (parent != none)
            forked[parent] = true;
    std::vector<ThreadTotals> totalsByThread;
    for (const auto& [thread, history] : untrackedParents) {
        const std::uint32_t id = lineages.id(thread);
        if (id >= forked.size() || !forked[id])
            continue;
        for (const TokenCounts& totals : history.totals)
            totalsByThread.push_back(ThreadTotals{id, totals});
    }
    std::size_t fileIndex = 0;
    for (const auto& [key, state] : files) {
        const std::uint32_t thread = threads[fileIndex++];
        if (!forked[thread])
            continue;
        for (const TokenEvent& event : state.events)
            if (!event.isUsage())
                totalsByThread.push_back(ThreadTotals{thread, event.cumulative});
    }
    std::sort(totalsByThread.begin(), totalsByThread.end());
    totalsByThread.erase(std::unique(totalsByThread.begin(), totalsByThread.end()), totalsByThread.end());

    // The answering record of each position, found once for both passes, and how many keys each
    // table can receive, so that each is sized once.
    std::vector<std::uint32_t> partners(events, none);
    std::vector<std::size_t> firstPartner;
    firstPartner.reserve(files.size());
    std::size_t usageRecords = 0;
    fileIndex = 0;
    std::size_t base = 0;
    for (const auto& [key, state] : files) {
        const std::span<const std::size_t> order = orders[fileIndex++];
        firstPartner.push_back(base);
        for (std::size_t position = 0; position < order.size(); ++position) {
            usageRecords += state.events[order[position]].isUsage() ? 1U : 0U;
            if (const std::optional<std::size_t> record = pair(state.events, order, position))
                partners[base + position] = static_cast<std::uint32_t>(*record);
        }
        base += order.size();
    }
    // The keys each owner's tables receive.
    std::vector<std::size_t> pairedByOwner(lineages.size(), 0);
    std::vector<std::size_t> unpairedByOwner(lineages.size(), 0);
    fileIndex = 0;
    for (const auto& [key, state] : files) {
        const std::span<const std::size_t> order = orders[fileIndex];
        const std::uint32_t* partner = partners.data() + firstPartner[fileIndex];
        for (std::size_t position = 0; position < order.size(); ++position) {
            const TokenEvent& event = state.events[order[position]];
            if (event.isUsage())
                continue;
            const std::uint32_t owner = lineages.owner(threads[fileIndex], event.date);
            ++(partner[position] == none ? unpairedByOwner : pairedByOwner)[owner];
        }
        ++fileIndex;
    }
    KeysByOwner<PairedKey> paired(pairedByOwner);
    fileIndex = 0;
    for (const auto& [key, state] : files) {
        const std::span<const std::size_t> order = orders[fileIndex];
        const std::uint32_t* partner = partners.data() + firstPartner[fileIndex];
        for (std::size_t position = 0; position < order.size(); ++position) {
            if (position + prefetchDistance < order.size() && partner[position + prefetchDistance] != none) {
                const TokenEvent& ahead = state.events[order[position + prefetchDistance]];
                paired.prefetch(PairedKey(lineages.owner(threads[fileIndex], ahead.date), ahead));
            }
            if (partner[position] == none)
                continue;
            const TokenEvent& count = state.events[order[position]];
            paired.insert(PairedKey(lineages.owner(threads[fileIndex], count.date), count));
        }
        ++fileIndex;
    }

    // Only counts without an answering record are counted by their growth.
    Counting counting(start, until, now, calendar, usageRecords, unpairedByOwner, result);
    for (const auto& [thread, history] : untrackedParents) {
        const std::uint32_t id = lineages.id(thread);
        if (id < forked.size() && forked[id])
            for (const TokenResponse& response : history.responses)
                counting.settle(response);
    }
    Responses carriedResponses;
    std::vector<std::int64_t> skipped;
    fileIndex = 0;
    for (const auto& [key, state] : files) {
        const std::uint32_t thread = threads[fileIndex];
        const std::uint32_t* partner = partners.data() + firstPartner[fileIndex];
        const std::size_t copied = copiedPrefix(state, parents[fileIndex], orders[fileIndex], totalsByThread);
        const std::span<const std::size_t> order = orders[fileIndex++];
        TokenCounts carried;
        TokenCounts previous;
        bool hasPrevious = false;
        skipped.clear();
        carriedResponses.clear();
        for (std::size_t position = 0; position < order.size(); ++position) {
            // The tables are megabytes at the event cap: their places are asked for a few events
            // ahead, so that the misses overlap.
            if (position + prefetchDistance < order.size()) {
                const TokenEvent& ahead = state.events[order[position + prefetchDistance]];
                const std::uint32_t owner = ahead.isUsage() ? none : lineages.owner(thread, ahead.date);
                counting.prefetch(ahead, owner);
                if (owner != none && partner[position + prefetchDistance] == none)
                    paired.prefetch(PairedKey(owner, ahead));
            }
            const TokenEvent& event = state.events[order[position]];
            if (event.date > now && (!result.nextFutureEvent || event.date < *result.nextFutureEvent))
                result.nextFutureEvent = event.date;
            if (event.isUsage()) {
                // Offsets join in ascending order.
                if (!std::binary_search(skipped.begin(), skipped.end(), event.offset) &&
                    carriedResponses.insert(ResponseKey(event.response()))) {
                    carried.input += event.counts.input;
                    carried.output += event.counts.output;
                    carried.cached += event.counts.cached;
                }
                counting.countResponse(event.response(), event.date, event.counts);
                continue;
            }
            if (!state.identityVerified) {
                result.intrinsicPartial = true;
                continue;
            }
            const TokenCounts& current = event.cumulative;
            if (partner[position] != none) {
                const std::int64_t recordOffset = state.events[order[partner[position]]].offset;
                if (event.offset < recordOffset)
                    skipped.push_back(recordOffset);
            }
            const std::uint32_t eventOwner = lineages.owner(thread, event.date);
            bool keepCarried = false;
            // A count answered by its own record put its key among the paired ones.
            if (position >= copied && partner[position] == none &&
                !paired.contains(PairedKey(eventOwner, event))) {
                std::optional<TokenCounts> growth;
                if (hasPrevious && current.input >= previous.input && current.output >= previous.output &&
                    current.cached >= previous.cached &&
                    current.input - previous.input >= current.cached - previous.cached)
                    growth = TokenCounts{current.input - previous.input, current.output - previous.output,
                                         current.cached - previous.cached};
                else if (event.last() == current)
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
                        counting.countGrowth(GrowthKey(eventOwner, event), net);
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
