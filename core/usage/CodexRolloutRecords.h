#pragma once

#include "core/json/JsonLineScanner.h"
#include "core/usage/TokenHistoryRecords.h"

#include <optional>
#include <string_view>

namespace ferrolune {

// Reads the lines of a Codex rollout log that matter for token history: the identity line that
// opens the file and the two kinds of token records. Keeps its scanner between lines: one per
// reader and thread.
class CodexRolloutRecords final
{
public:
    CodexRolloutRecords();

    // Takes the session identity from the file's first line (without its newline) into `state`;
    // marks it damaged when the line is not an accepted identity.
    void readIdentity(std::string_view firstLine, TokenFileState& state);

    // The identity from the start of a first line too long to read whole (long instructions
    // follow the identifier). Marks the state damaged only when no identity is there.
    void readIdentityPrefix(std::string_view prefix, TokenFileState& state);

    // One token line without its newline, ending at `offset`, after which `readable` more bytes
    // may be read (see JsonLineScanner::scan). Sets `damaged` for a line that should have been a
    // usable record and was not.
    std::optional<TokenEvent> parse(std::string_view line, std::int64_t offset, bool& damaged,
                                    std::size_t readable = 0);

    // The same into an event the caller holds, which spares a copy of the returned one: false
    // when the line gives none, and `into` is then left half written.
    bool read(std::string_view line, std::int64_t offset, std::size_t readable, TokenEvent& into,
              bool& damaged);

    // The timestamp rule: an internet date-time, with or without fractional seconds.
    static std::optional<Instant> date(std::string_view text);

private:
    // A token count, or -1 when the field holds none.
    std::int64_t count(std::size_t field) const;
    // Whether the object holds usable counts, then put `into`.
    bool counts(std::size_t object, TokenCounts& into) const;

    JsonLineScanner m_scanner;
};

} // namespace ferrolune
