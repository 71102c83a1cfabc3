#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolune {

// Byte ranges of the direct children of one JSON object or array, in text a JSON reader has
// already accepted, so that an editor can change a few values and copy every other byte. Walks
// the bytes once with a depth counter (never recursing) and gives nothing for text that is cut
// short or nested deeper than `maxDepth`.
class JsonSpanScanner
{
public:
    static constexpr int maxDepth = 64;

    struct Element
    {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    struct Member
    {
        std::string key;
        std::size_t keyBegin = 0;
        std::size_t keyEnd = 0;
        std::size_t valueBegin = 0;
        std::size_t valueEnd = 0;
    };

    explicit JsonSpanScanner(std::string_view text) : m_text(text) {}

    // The offset of the first byte from `offset` on that is not JSON whitespace.
    std::size_t skipWhitespace(std::size_t offset) const;
    // The offset just after the value that starts at `begin`; npos when there is none.
    std::size_t valueEnd(std::size_t begin) const;
    // The members of the object starting at `begin`, in text order, keys decoded.
    std::optional<std::vector<Member>> members(std::size_t begin) const;
    // The elements of the array starting at `begin`, in text order.
    std::optional<std::vector<Element>> elements(std::size_t begin) const;

private:
    std::size_t stringEnd(std::size_t begin) const;
    // Calls `child` with the offset of each child of the container at `begin`; it returns the
    // offset after that child, npos to stop. False for a malformed container.
    bool children(std::size_t begin, char open, char close,
                  const std::function<std::size_t(std::size_t)>& child) const;

    std::string_view m_text;
};

} // namespace ferrolune
