#pragma once

#include "hooksupport/Instant.h"

#include <cstdint>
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

// One token record of a rollout file.
struct TokenEvent
{
    std::int64_t offset = 0; // just past the line's newline
    Instant date = 0;
    std::optional<std::string> response; // digest, usage records only
    TokenCounts counts;
    TokenCounts cumulative;
    std::optional<TokenCounts> last;

    friend bool operator==(const TokenEvent&, const TokenEvent&) = default;
};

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
