#pragma once

#include "hooksupport/Instant.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolune {

// The records of the token-history cache: what was read of each rollout file and the token
// events taken from it. Paths and identifiers appear only as digests.

// Lowercase hexadecimal SHA-256 of the bytes.
std::string tokenHistoryDigest(std::string_view bytes);

// Input, output and cached input tokens; cached input is part of input.
struct TokenCounts
{
    std::int64_t input = 0;
    std::int64_t output = 0;
    std::int64_t cached = 0;

    static constexpr std::int64_t maximum = 10'000'000'000'000;

    std::string signature() const;
    bool isValid() const
    {
        return input >= 0 && input <= maximum && output >= 0 && output <= maximum && cached >= 0 &&
               cached <= input;
    }
    friend bool operator==(const TokenCounts&, const TokenCounts&) = default;
};

// The response of a usage record: the 32 bytes of its digest, held in place so that the quarter
// million events the history keeps allocate nothing each. All zero bytes stand for none, which no
// digest is.
class TokenResponse
{
public:
    TokenResponse() = default;
    TokenResponse(std::nullopt_t) {}
    // From a digest as tokenHistoryDigest writes it; anything else gives none.
    TokenResponse(std::string_view digest);
    TokenResponse(const std::string& digest) : TokenResponse(std::string_view(digest)) {}
    TokenResponse(const std::optional<std::string>& digest)
        : TokenResponse(digest ? std::string_view(*digest) : std::string_view())
    {}

    // The response of a record by its identifier.
    static TokenResponse of(std::string_view identifier);
    // Whether the text is a digest this type holds: 64 lowercase hexadecimal digits, not all 0.
    static bool isDigest(std::string_view text);

    explicit operator bool() const
    {
        // Asked of every event of every aggregation: four loads rather than a call to memcmp.
        std::array<std::uint64_t, 4> words{};
        std::memcpy(words.data(), m_bytes.data(), sizeof words);
        return (words[0] | words[1] | words[2] | words[3]) != 0;
    }
    // The digest's text; call only when there is a response.
    std::string text() const;
    // The raw bytes, equal exactly when the digests are: for hashing and matching.
    std::string_view key() const { return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()}; }

    friend bool operator==(const TokenResponse&, const TokenResponse&) = default;

private:
    std::array<unsigned char, 32> m_bytes{};
};

// One token record of a rollout file. A usage record has a response and no last counts, a count
// may have last counts and has no response: the two share their bytes, which at the event cap is
// a fifth of what the history keeps.
class TokenEvent
{
public:
    TokenEvent() = default;
    // A usage record keeps no last counts.
    TokenEvent(std::int64_t at, Instant when, TokenResponse response, TokenCounts used, TokenCounts running,
               std::optional<TokenCounts> last)
        : offset(at), date(when), counts(used), cumulative(running)
    {
        if (response)
            setResponse(response);
        else
            setLast(last);
    }

    std::int64_t offset = 0; // just past the line's newline
    Instant date = 0;
    TokenCounts counts;
    TokenCounts cumulative;

    // None unless a usage record.
    const TokenResponse& response() const
    {
        static const TokenResponse none;
        return m_kind == Kind::usage ? m_shared.response : none;
    }
    // What response() and last() tell, without copying.
    bool isUsage() const { return m_kind == Kind::usage; }
    bool hasLast() const { return m_kind == Kind::countWithLast; }
    std::optional<TokenCounts> last() const
    {
        return m_kind == Kind::countWithLast ? std::optional(m_shared.last) : std::nullopt;
    }
    void setResponse(const TokenResponse& response)
    {
        m_shared.response = response;
        m_kind = response ? Kind::usage : Kind::count;
    }
    void setLast(std::optional<TokenCounts> last)
    {
        m_kind = last ? Kind::countWithLast : Kind::count;
        if (last)
            m_shared.last = *last;
    }

    friend bool operator==(const TokenEvent& left, const TokenEvent& right)
    {
        return left.offset == right.offset && left.date == right.date && left.counts == right.counts &&
               left.cumulative == right.cumulative && left.response() == right.response() &&
               left.last() == right.last();
    }

private:
    enum class Kind : std::uint8_t
    {
        count,
        countWithLast,
        usage
    };
    union Shared {
        Shared() : response() {}
        TokenResponse response;
        TokenCounts last;
    };
    Shared m_shared;
    Kind m_kind = Kind::count;
};
static_assert(sizeof(TokenEvent) <= 104, "the event cap keeps this many in memory");

// How far one rollout file was read, how to recognise it again, and its token events.
struct TokenFileState
{
    std::uint64_t inode = 0;
    std::int64_t device = 0;
    std::int64_t end = 0;
    std::int64_t backfill = 0;
    double mtime = 0; // seconds since 1970 with the nanoseconds
    std::string anchor;
    bool complete = false;
    bool damaged = false;
    std::string thread;
    std::optional<std::string> parent;
    std::optional<Instant> created;
    bool identityVerified = false;
    std::vector<TokenEvent> events;

    bool hasSameAggregationContent(const TokenFileState& other) const
    {
        return thread == other.thread && parent == other.parent && created == other.created &&
               identityVerified == other.identityVerified && damaged == other.damaged &&
               events == other.events;
    }
    friend bool operator==(const TokenFileState&, const TokenFileState&) = default;
};

// Tracked files by key (the digest of the path); ordered so that every walk over them repeats.
using TokenFileStates = std::map<std::string, TokenFileState>;

} // namespace ferrolune
