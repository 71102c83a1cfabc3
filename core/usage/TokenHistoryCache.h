#pragma once

#include "core/usage/TokenHistoryRecords.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ferrolune {

// The token-history cache file as text: written compactly, read back only when every member
// has its type and every state keeps the limits a scan keeps.
class TokenHistoryCache final
{
public:
    static constexpr std::size_t maximumFiles = 20'000;
    static constexpr std::size_t maximumEvents = 250'000;
    static constexpr std::int64_t maximumBytes = 67'108'864;

    enum class Refusal
    {
        undecodable, // not the format at all, a torn file included
        refused      // well formed, but another version, home or a state out of bounds
    };

    static std::string encode(const std::string& root, const TokenFileStates& files);
    // The length of encode()'s text, without building it.
    static std::size_t encodedSize(const std::string& root, const TokenFileStates& files);
    // encode()'s text handed to `sink` in pieces of about 64 KiB, so that it is never held whole.
    static void encode(const std::string& root, const TokenFileStates& files,
                       const std::function<void(std::string_view)>& sink);
    // The states, or why the text is not trusted.
    static std::variant<TokenFileStates, Refusal> decode(std::string_view text, const std::string& root);
    // The same over text that `next` hands over in pieces, each valid until the next call, an
    // empty one ending it: the text is never held whole. Passes on what `next` throws.
    static std::variant<TokenFileStates, Refusal> decode(const std::function<std::string_view()>& next,
                                                         const std::string& root);
};

} // namespace ferrolune
