#include "core/model/Cancelled.h"
#include "core/usage/CodexUsageHistoryReader.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace ferrolune {

// Reading one rollout file per visit: its identity when it is new, then one chunk forwards
// (appended lines first) or backwards (older lines of the window).

namespace {

constexpr std::int64_t anchorBytes = 256;
// Ranges are read in pieces that stay in the core's cache from the copy out of the page cache to
// the scan for markers.
constexpr std::int64_t pieceBytes = 512 * 1024;

double modification(const struct stat& info)
{
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

constexpr std::string_view marker = "\"token_";

// The first place after `from` that `mask` marks and that holds the whole marker, or nullptr.
const char* confirmMarker(const char* from, unsigned mask)
{
    for (; mask != 0; mask &= mask - 1) {
        const char* candidate = from + std::countr_zero(mask);
        if (std::memcmp(candidate, marker.data(), marker.size()) == 0)
            return candidate;
    }
    return nullptr;
}

// The next `"token_` at or after `from`, or nullptr: sixteen places at a time, by three of its
// bytes, before the whole text is compared.
const char* findMarkerNarrow(const char* from, const char* end)
{
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i k = _mm_set1_epi8('k');
    const __m128i underscore = _mm_set1_epi8('_');
    for (; end - from >= 16 + static_cast<std::ptrdiff_t>(marker.size()); from += 16) {
        const auto at = [from](std::size_t shift) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + shift));
        };
        const __m128i hits =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(0), quote), _mm_cmpeq_epi8(at(3), k)),
                          _mm_cmpeq_epi8(at(marker.size() - 1), underscore));
        if (const char* found = confirmMarker(from, static_cast<unsigned>(_mm_movemask_epi8(hits))))
            return found;
    }
#endif
    return static_cast<const char*>(
        ::memmem(from, static_cast<std::size_t>(end - from), marker.data(), marker.size()));
}

#ifdef __x86_64__
// The same, thirty-two places at a time where the processor can: most of what is read is text
// without a marker.
__attribute__((target("avx2"))) const char* findMarkerWide(const char* from, const char* end)
{
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i k = _mm256_set1_epi8('k');
    const __m256i underscore = _mm256_set1_epi8('_');
    for (; end - from >= 32 + static_cast<std::ptrdiff_t>(marker.size()); from += 32) {
        const auto at = [from](std::size_t shift) __attribute__((target("avx2")))
        {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + shift));
        };
        const __m256i hits =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(at(0), quote), _mm256_cmpeq_epi8(at(3), k)),
                             _mm256_cmpeq_epi8(at(marker.size() - 1), underscore));
        if (const char* found = confirmMarker(from, static_cast<unsigned>(_mm256_movemask_epi8(hits))))
            return found;
    }
    return findMarkerNarrow(from, end);
}

bool hasWideCompare()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool wideCompare = hasWideCompare();
#endif

const char* findMarker(const char* from, const char* end)
{
#ifdef __x86_64__
    if (wideCompare)
        return findMarkerWide(from, end);
#endif
    return findMarkerNarrow(from, end);
}

bool matchesTokenType(const char* suffix, std::size_t available)
{
    constexpr std::string_view usage = "usage_record\"";
    constexpr std::string_view count = "count\"";
    const std::string_view rest(suffix, available);
    return rest.starts_with(usage) || rest.starts_with(count);
}

} // namespace

int CodexUsageHistoryReader::openBelow(int home, const std::string& relative)
{
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    const long opened = ::syscall(SYS_openat2, home, relative.c_str(), &how, sizeof how);
    if (opened >= 0 || errno != ENOSYS)
        return static_cast<int>(opened);
    return ::openat(home, relative.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

std::string CodexUsageHistoryReader::threadOfPath(const std::string& path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string stem = name.substr(0, name.size() - 6);
    return tokenHistoryDigest(stem.size() > 36 ? stem.substr(stem.size() - 36) : stem);
}

char* CodexUsageHistoryReader::buffer(std::size_t size)
{
    if (m_bufferCapacity < size) {
        // Grown keeping what it holds: the unfinished line of a piece. The scanner may read past
        // the last line's end.
        auto grown = std::make_unique_for_overwrite<char[]>(size + JsonLineScanner::padding);
        if (m_buffer)
            std::memcpy(grown.get(), m_buffer.get(), m_bufferCapacity);
        m_buffer = std::move(grown);
        m_bufferCapacity = size;
    }
    return m_buffer.get();
}

std::string_view CodexUsageHistoryReader::bytes(int descriptor, std::int64_t start, std::int64_t count)
{
    if (count <= 0)
        return {};
    const auto wanted = static_cast<std::size_t>(count);
    char* const base = buffer(wanted);
    const ssize_t got = PosixIO::readAt(descriptor, base, wanted, start);
    m_bytesReadLastPass += std::max<ssize_t>(got, 0);
    return std::string_view(base, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
}

std::string CodexUsageHistoryReader::anchorBefore(int descriptor, std::int64_t end)
{
    const std::int64_t from = std::max<std::int64_t>(end - anchorBytes, 0);
    return tokenHistoryDigest(bytes(descriptor, from, end - from));
}

bool CodexUsageHistoryReader::visit(std::size_t index, const Window& window, const Budget& budget,
                                    const std::stop_token& stop)
{
    RolloutCandidate& candidate = m_candidates[index];
    const std::string key = candidate.key;
    const auto stored = m_files.find(key);
    if (m_verifiedCandidates.contains(key) && !m_failed.contains(key) && isDone(candidate))
        return true;
    const auto refuse = [this, &key] {
        m_failed.insert(key);
        m_passUnavailable = true;
        return false;
    };
    struct stat seen
    {};
    if (m_homeDescriptor < 0 ||
        ::fstatat(m_homeDescriptor, candidate.relative.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(seen.st_mode))
        return refuse();
    ++m_fileOpenAttemptsLastPass;
    const FileDescriptor file(openBelow(m_homeDescriptor, candidate.relative));
    struct stat info
    {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || info.st_ino != seen.st_ino ||
        info.st_dev != seen.st_dev || !S_ISREG(info.st_mode))
        return refuse();
    candidate.inode = info.st_ino;
    candidate.device = static_cast<std::int64_t>(info.st_dev);
    candidate.size = info.st_size;
    candidate.mtime = modification(info);
    if (stored == m_files.end() && m_files.size() >= maxFiles)
        return refuse();
    m_failed.erase(key);

    const std::int64_t size = std::max<std::int64_t>(info.st_size, 0);
    const double mtime = modification(info);
    bool reused = false;
    if (stored != m_files.end() && stored->second.inode == info.st_ino &&
        stored->second.device == static_cast<std::int64_t>(info.st_dev)) {
        const TokenFileState& old = stored->second;
        reused = (size > old.end && anchorBefore(file.get(), old.end) == old.anchor) ||
                 (size == old.end && old.mtime == mtime);
    }
    // A reused state is taken rather than copied (it may hold tens of thousands of events); a
    // cancelled read puts it back as it was.
    struct Before
    {
        bool stored = false;
        std::size_t events = 0;
        std::int64_t end = 0;
        std::int64_t backfill = 0;
        bool complete = false;
        bool damaged = false;
    };
    Before before;
    if (stored != m_files.end())
        before = Before{true,
                        stored->second.events.size(),
                        stored->second.end,
                        stored->second.backfill,
                        stored->second.complete,
                        stored->second.damaged};
    TokenFileState state;
    if (reused) {
        state = std::move(stored->second);
    } else {
        state.inode = info.st_ino;
        state.device = static_cast<std::int64_t>(info.st_dev);
        state.end = state.backfill = size;
        state.mtime = mtime;
        state.thread = threadOfPath(candidate.path);
        const std::string_view head = bytes(file.get(), 0, std::min(size, maxLine));
        const std::size_t newline = head.find('\n');
        if (newline == std::string_view::npos)
            m_records.readIdentityPrefix(head, state);
        else
            m_records.readIdentity(head.substr(0, newline), state);
        state.anchor = anchorBefore(file.get(), size);
    }

    // The offsets the events of this read end at lie in (readFrom, readTo].
    std::int64_t readFrom = 0;
    std::int64_t readTo = 0;
    try {
        if (state.end < size) {
            const std::int64_t high = std::min(state.end + budget.chunk, size);
            readFrom = state.end;
            readTo = high;
            readRange(file.get(), state.end, high, window.start, state, stop);
            state.end = high;
            state.anchor = anchorBefore(file.get(), high);
            struct stat now
            {};
            state.mtime = ::fstat(file.get(), &now) == 0 ? modification(now) : mtime;
        } else if (!state.complete) {
            const std::int64_t low = std::max<std::int64_t>(state.backfill - budget.chunk, 0);
            readFrom = low;
            readTo = state.backfill;
            const bool older = readRange(file.get(), low, state.backfill, window.start, state, stop);
            state.backfill = low;
            state.complete = low == 0 || older;
        }
    } catch (...) {
        if (reused) {
            state.events.resize(before.events);
            state.damaged = before.damaged;
            stored->second = std::move(state);
        }
        throw;
    }

    const std::size_t othersEvents = m_eventCount - before.events;
    const bool appended = state.events.size() != (reused ? before.events : 0);
    const bool reordered = prune(state, window.start, othersEvents);
    // Growth by doubling leaves up to half of a list unused; at the event cap that slack would be
    // a third of what the lists hold.
    if (state.events.capacity() - state.events.size() > state.events.size() / 8)
        state.events.shrink_to_fit();

    const bool unchanged = before.stored && reused && state.events.size() == before.events &&
                           before.end == state.end && before.backfill == state.backfill &&
                           before.complete == state.complete;
    m_cacheDirty = m_cacheDirty || !unchanged;
    // A reused state keeps its identity; its events changed only when the read added some or the
    // pruning moved or dropped some. At the event cap a read may add events that the cap drops
    // again, leaving those the days were counted from: only a new damage then changes them.
    const bool sameEvents =
        reused && state.events.size() == before.events &&
        ((!appended && !reordered) ||
         std::none_of(state.events.begin(), state.events.end(), [&](const TokenEvent& event) {
             return event.offset > readFrom && event.offset <= readTo;
         }));
    if (!sameEvents || (before.damaged && !state.damaged))
        m_memo.reset();
    else if (m_memo && state.damaged)
        m_memo->intrinsicPartial = true;
    m_eventCount = othersEvents + state.events.size();
    m_files[key] = std::move(state);
    m_verifiedCandidates.insert(key);
    return true;
}

bool CodexUsageHistoryReader::readRange(int descriptor, std::int64_t low, std::int64_t high, Instant start,
                                        TokenFileState& state, const std::stop_token& stop)
{
    const std::int64_t from = std::max<std::int64_t>(low - maxLine, 0);
    const std::size_t eventsBefore = state.events.size();
    bool older = false;
    // The buffer holds the file from `bufferStart` on: the unfinished line of the last piece,
    // then the next piece.
    std::int64_t bufferStart = from;
    std::int64_t next = from;
    std::size_t filled = 0;
    // Whether the buffer starts a line: never for the fragment before the first newline of a read
    // that does not begin at the file's start, nor for the rest of a line too long to keep.
    bool atBoundary = from == 0;
    while (next < high) {
        const auto wanted = static_cast<std::size_t>(std::min(high - next, pieceBytes));
        char* const base = buffer(filled + wanted);
        const ssize_t got = PosixIO::readAt(descriptor, base + filled, wanted, next);
        m_bytesReadLastPass += std::max<ssize_t>(got, 0);
        if (got < static_cast<ssize_t>(wanted)) {
            // As if nothing of this range had been read.
            state.events.resize(eventsBefore);
            state.damaged = true;
            return false;
        }
        filled += wanted;
        next += static_cast<std::int64_t>(wanted);
        const std::size_t kept = scanLines(std::string_view(base, filled), bufferStart, low, start,
                                           atBoundary, older, state, stop);
        if (filled - kept > static_cast<std::size_t>(maxLine)) {
            // A line longer than any that is read: what is left of it is skipped.
            bufferStart += static_cast<std::int64_t>(filled);
            filled = 0;
            atBoundary = false;
        } else {
            std::memmove(base, base + kept, filled - kept);
            bufferStart += static_cast<std::int64_t>(kept);
            filled -= kept;
            atBoundary = atBoundary || kept > 0;
        }
    }
    return older;
}

std::size_t CodexUsageHistoryReader::scanLines(std::string_view data, std::int64_t dataStart,
                                               std::int64_t low, Instant start, bool atBoundary, bool& older,
                                               TokenFileState& state, const std::stop_token& stop)
{
    const char* const base = data.data();
    const std::size_t size = data.size();
    // The start of the line being looked at; `atBoundary` tells whether it is a line's start.
    std::size_t position = 0;
    while (position < size) {
        const char* hit = findMarker(base + position, base + size);
        if (!hit) {
            const void* last = ::memrchr(base + position, '\n', size - position);
            return last ? static_cast<std::size_t>(static_cast<const char*>(last) - base) + 1 : position;
        }
        const std::size_t at = static_cast<std::size_t>(hit - base);
        if (const void* previous = ::memrchr(base + position, '\n', at - position)) {
            position = static_cast<std::size_t>(static_cast<const char*>(previous) - base) + 1;
            atBoundary = true;
        }
        const void* newline = ::memchr(base + at, '\n', size - at);
        if (!newline)
            break; // the unfinished line waits for the next piece
        const std::size_t lineEnd = static_cast<std::size_t>(static_cast<const char*>(newline) - base);
        // Another "token_..." text may come before the type in the same line.
        while (hit && !matchesTokenType(hit + marker.size(),
                                        lineEnd - static_cast<std::size_t>(hit - base) - marker.size()))
            hit = findMarker(hit + 1, base + lineEnd);
        const std::int64_t endOffset = dataStart + static_cast<std::int64_t>(lineEnd) + 1;
        const std::size_t length = lineEnd - position;
        if (hit && atBoundary && endOffset > low && static_cast<std::int64_t>(length) <= maxLine) {
            if (stop.stop_requested())
                throw Cancelled();
            // Read in place: a copy of an event just written would wait for the stores that wrote
            // it.
            TokenEvent& event = state.events.emplace_back();
            if (m_records.read(std::string_view(base + position, length), endOffset,
                               size - lineEnd + JsonLineScanner::padding, event, state.damaged))
                older = older || event.date < start;
            else
                state.events.pop_back();
        }
        position = lineEnd + 1;
        atBoundary = true;
    }
    return position;
}

bool CodexUsageHistoryReader::prune(TokenFileState& state, Instant start, std::size_t othersEvents)
{
    std::vector<TokenEvent>& events = state.events;
    // The latest count before the window carries the totals the first count inside it grows from.
    std::optional<std::size_t> baseline;
    for (std::size_t index = 0; index < events.size(); ++index)
        if (events[index].date < start && !events[index].response() &&
            (!baseline || events[index].offset > events[*baseline].offset))
            baseline = index;
    const std::optional<std::int64_t> baselineOffset =
        baseline ? std::optional<std::int64_t>(events[*baseline].offset) : std::nullopt;
    const auto stays = [&](std::size_t index) {
        const TokenEvent& event = events[index];
        return !(event.date < start) || index == baseline ||
               (event.response() && (!baselineOffset || event.offset > *baselineOffset));
    };
    // Most visits find the list already in its kept order: the events of the window, then the
    // baseline, then the later records. It is then left as it is rather than rebuilt.
    bool changed = false;
    {
        std::size_t index = 0;
        while (index < events.size() && !(events[index].date < start))
            ++index;
        if (index < events.size() && baseline && index != *baseline)
            changed = true;
        else if (index < events.size() && baseline)
            ++index;
        for (; !changed && index < events.size(); ++index)
            changed = !(events[index].date < start) || !stays(index);
    }
    if (changed)
        rebuildKept(events, start, baseline, baselineOffset);
    return capEvents(state, othersEvents) || changed;
}

void CodexUsageHistoryReader::rebuildKept(std::vector<TokenEvent>& events, Instant start,
                                          std::optional<std::size_t> baseline,
                                          std::optional<std::int64_t> baselineOffset)
{
    std::vector<TokenEvent> kept;
    std::vector<TokenEvent> later;
    std::optional<TokenEvent> baselineEvent;
    kept.reserve(events.size());
    for (std::size_t index = 0; index < events.size(); ++index) {
        const TokenEvent& event = events[index];
        if (!(event.date < start))
            kept.push_back(event);
        else if (index == baseline)
            baselineEvent = event;
        else if (event.response() && (!baselineOffset || event.offset > *baselineOffset))
            later.push_back(event);
    }
    if (baselineEvent)
        kept.push_back(*baselineEvent);
    std::move(later.begin(), later.end(), std::back_inserter(kept));
    events = std::move(kept);
}

bool CodexUsageHistoryReader::capEvents(TokenFileState& state, std::size_t othersEvents)
{
    std::vector<TokenEvent>& events = state.events;
    bool capped = false;
    if (events.size() > maxEventsPerFile) {
        capped = true;
        events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(maxEventsPerFile));
        state.complete = state.damaged = true;
    }
    const std::size_t allowance = maxEvents > othersEvents ? maxEvents - othersEvents : 0;
    if (events.size() > allowance) {
        capped = true;
        std::stable_sort(events.begin(), events.end(), [](const TokenEvent& left, const TokenEvent& right) {
            return left.offset < right.offset;
        });
        events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(allowance));
        state.complete = state.damaged = true;
        m_cacheDirty = true;
    }
    return capped;
}

} // namespace ferrolune
