/*
 * Finds where the direct children of a JSON container begin and end, as byte offsets into the text
 * given to the scanner. members() and elements() pass a callback to children(), which walks the
 * commas and the closing bracket, while valueEnd() measures each value. Failure travels as `none`
 * from the helpers up to children(), whose false becomes an empty optional, so a partly filled
 * list never leaves the class.
 */
#include "core/json/JsonSpanScanner.h"

#include <nlohmann/json.hpp>

namespace ferrolune {

namespace {

constexpr std::size_t none = std::string_view::npos;

bool isWhitespace(char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

} // namespace

std::size_t JsonSpanScanner::skipWhitespace(std::size_t offset) const
{
    while (offset < m_text.size() && isWhitespace(m_text[offset]))
        ++offset;
    return offset;
}

std::size_t JsonSpanScanner::stringEnd(std::size_t begin) const
{
    // members() relies on this to refuse a key that does not start with a quote.
    if (begin >= m_text.size() || m_text[begin] != '"')
        return none;
    for (std::size_t offset = begin + 1; offset < m_text.size(); ++offset) {
        // The byte after a backslash is skipped, so an escaped quote does not end the string:
        // "a\"b" starting at 0 ends at 6.
        if (m_text[offset] == '\\')
            ++offset;
        else if (m_text[offset] == '"')
            return offset + 1;
    }
    return none;
}

std::size_t JsonSpanScanner::valueEnd(std::size_t begin) const
{
    int depth = 0;
    std::size_t offset = begin;
    while (offset < m_text.size()) {
        const char byte = m_text[offset];
        if (byte == '"') {
            offset = stringEnd(offset);
            if (offset == none || depth == 0)
                return offset;
            continue;
        }
        // Nested brackets only move the counter: [1,[2]] starting at 0 reaches depth 2 and gives
        // 7, where the counter is back at 0.
        if (byte == '{' || byte == '[') {
            if (++depth > maxDepth)
                return none;
        } else if (byte == '}' || byte == ']') {
            // A closing bracket where a value should start means there is no value, as after a
            // trailing comma.
            if (depth == 0)
                return none;
            if (--depth == 0)
                return offset + 1;
        } else if (depth == 0) {
            // A number or literal: it ends where the next token or whitespace begins.
            while (offset < m_text.size() && !isWhitespace(m_text[offset]) && m_text[offset] != ',' &&
                   m_text[offset] != ']' && m_text[offset] != '}')
                ++offset;
            return offset == begin ? none : offset;
        }
        ++offset;
    }
    return none;
}

std::optional<std::vector<JsonSpanScanner::Member>> JsonSpanScanner::members(std::size_t begin) const
{
    std::vector<Member> found;
    const bool read = children(begin, '{', '}', [&](std::size_t offset) {
        Member member;
        member.keyBegin = offset;
        member.keyEnd = stringEnd(offset);
        if (member.keyEnd == none)
            return none;
        const std::string_view quoted = m_text.substr(offset, member.keyEnd - offset);
        // Without a backslash the key is just the bytes between the quotes. An escaped key goes
        // through the parser, which gives a discarded value, not a string, when it cannot read it.
        if (quoted.find('\\') == std::string_view::npos) {
            member.key = quoted.substr(1, quoted.size() - 2);
        } else {
            const auto decoded = nlohmann::json::parse(quoted, nullptr, false);
            if (!decoded.is_string())
                return none;
            member.key = decoded.get<std::string>();
        }
        offset = skipWhitespace(member.keyEnd);
        if (offset >= m_text.size() || m_text[offset] != ':')
            return none;
        member.valueBegin = skipWhitespace(offset + 1);
        member.valueEnd = valueEnd(member.valueBegin);
        // A repeated key gets a member of its own. A valueEnd of none is stored too, but returning
        // it makes children() fail, and the list is dropped.
        found.push_back(std::move(member));
        return found.back().valueEnd;
    });
    return read ? std::optional(std::move(found)) : std::nullopt;
}

std::optional<std::vector<JsonSpanScanner::Element>> JsonSpanScanner::elements(std::size_t begin) const
{
    std::vector<Element> found;
    const bool read = children(begin, '[', ']', [&](std::size_t offset) {
        found.push_back({offset, valueEnd(offset)});
        return found.back().end;
    });
    return read ? std::optional(std::move(found)) : std::nullopt;
}

bool JsonSpanScanner::children(std::size_t begin, char open, char close,
                               const std::function<std::size_t(std::size_t)>& child) const
{
    if (begin >= m_text.size() || m_text[begin] != open)
        return false;
    std::size_t offset = skipWhitespace(begin + 1);
    // Only an empty container may close here; after a comma the loop asks for another child.
    if (offset < m_text.size() && m_text[offset] == close)
        return true;
    while (true) {
        offset = child(offset);
        if (offset == none)
            return false;
        offset = skipWhitespace(offset);
        if (offset >= m_text.size())
            return false;
        if (m_text[offset] == close)
            return true;
        if (m_text[offset] != ',')
            return false;
        offset = skipWhitespace(offset + 1);
    }
}

} // namespace ferrolune
