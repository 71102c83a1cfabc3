/*
 * Edits JSON text by replacing byte ranges that are found anew for each change. The constructor
 * reads the line ending and escape habits that format() later imitates. A public change runs
 * inside attempt(), finds its container with locate(), and then inserts a child, erases one or
 * replaces a value. Offsets hold only until m_text next changes, which is why set() and erase()
 * take paths and locate again on each call. insertLast() and eraseChild() are a pair: the second
 * undoes the spacing the first writes, so a change to one needs its match in the other.
 */
#include "core/hooks/ConfigurationSplice.h"

#include "core/hooks/AgentConfigError.h"
#include "core/json/JsonSpanScanner.h"

#include <algorithm>

namespace ferrolune {

namespace {

using Element = JsonSpanScanner::Element;

[[noreturn]] void refuse()
{
    throw AgentConfigError(AgentConfigErrorCase::invalidConfiguration);
}

bool isHexDigit(char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

// The direct children of the container at `begin`, from the first byte of a member's key (or of
// an element) to the last byte of its value.
std::vector<Element> children(const std::string& text, std::size_t begin)
{
    const JsonSpanScanner scanner(text);
    std::vector<Element> found;
    if (begin < text.size() && text[begin] == '{') {
        const auto members = scanner.members(begin);
        if (!members)
            refuse();
        // Running from key to value end makes a member look like an element, so insertion and
        // removal share one code path.
        for (const auto& member : *members)
            found.push_back({member.keyBegin, member.valueEnd});
        return found;
    }
    const auto elements = scanner.elements(begin);
    if (!elements)
        refuse();
    return *elements;
}

std::vector<JsonSpanScanner::Member> membersAt(const std::string& text, std::size_t begin)
{
    auto members = JsonSpanScanner(text).members(begin);
    if (!members)
        refuse();
    return std::move(*members);
}

} // namespace

ConfigurationSplice::ConfigurationSplice(std::string text, std::string indentation)
    : m_text(std::move(text)), m_indentation(std::move(indentation))
{
    const std::size_t lineFeed = m_text.find('\n');
    if (lineFeed != std::string::npos)
        m_newline = lineFeed > 0 && m_text[lineFeed - 1] == '\r' ? "\r\n" : "\n";
    else if (membersAt(m_text, locate({})).empty())
        m_newline = "\n"; // "{}" says nothing of a style: write it out readably.
    // Backslashes occur only inside strings, so this walk sees every escape once.
    bool escapedWide = false;
    bool rawWide = false;
    for (std::size_t offset = 0; offset < m_text.size(); ++offset) {
        const auto byte = static_cast<unsigned char>(m_text[offset]);
        if (byte >= 0x80) {
            rawWide = true;
        } else if (byte == '\\' && offset + 1 < m_text.size()) {
            // Steps over the escaped byte, so in \\/ the second backslash is used up and the slash
            // does not count as escaped.
            const char escaped = m_text[++offset];
            m_escapesSlashes = m_escapesSlashes || escaped == '/';
            if (escaped == 'u' && offset + 4 < m_text.size() &&
                std::all_of(m_text.begin() + static_cast<std::ptrdiff_t>(offset) + 1,
                            m_text.begin() + static_cast<std::ptrdiff_t>(offset) + 5, isHexDigit))
                escapedWide = escapedWide || std::stoi(m_text.substr(offset + 1, 4), nullptr, 16) >= 0x80;
        }
    }
    m_asciiOnly = escapedWide && !rawWide;
}

// Walks down from the top-level object and returns the offset where the value at `path` begins; an
// empty path gives the top-level object itself. A missing key, or a step into something other than
// an object, throws.
std::size_t ConfigurationSplice::locate(const Path& path) const
{
    const JsonSpanScanner scanner(m_text);
    std::size_t offset = scanner.skipWhitespace(0);
    for (const auto& key : path) {
        const auto members = membersAt(m_text, offset);
        const auto found = std::find_if(members.begin(), members.end(),
                                        [&](const auto& member) { return member.key == key; });
        if (found == members.end())
            refuse();
        offset = found->valueBegin;
    }
    return offset;
}

std::string ConfigurationSplice::lineIndentation(std::string_view before)
{
    const std::size_t lineFeed = before.rfind('\n');
    const std::size_t start = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
    std::size_t end = start;
    while (end < before.size() && (before[end] == ' ' || before[end] == '\t'))
        ++end;
    return std::string(before.substr(start, end - start));
}

std::string ConfigurationSplice::format(const nlohmann::json& value, const std::string& indentation) const
{
    // An indent of -1 makes dump write one line, so the loop runs once and adds no breaks.
    const std::string pretty = value.dump(m_newline.empty() ? -1 : 2, ' ', m_asciiOnly);
    std::string result;
    std::size_t start = 0;
    while (start <= pretty.size()) {
        const std::size_t end = std::min(pretty.find('\n', start), pretty.size());
        std::string_view line(pretty.data() + start, end - start);
        if (start > 0) {
            std::size_t spaces = 0;
            while (spaces < line.size() && line[spaces] == ' ')
                ++spaces;
            result += m_newline + indentation;
            // `indentation` already holds the level of the value's own line. With a base and a
            // unit of two spaces, {"x":1} puts "x" after four spaces and the closing brace after
            // two.
            for (std::size_t level = 0; level < spaces / 2; ++level)
                result += m_indentation;
            line.remove_prefix(spaces);
        }
        result += line;
        start = end + 1;
    }
    if (!m_escapesSlashes)
        return result;
    // Outside strings JSON text holds no "/", so every one is inside a string.
    std::string escaped;
    for (const char byte : result)
        escaped += byte == '/' ? std::string("\\/") : std::string(1, byte);
    return escaped;
}

void ConfigurationSplice::insertLast(std::size_t begin, const std::string* key, const nlohmann::json& value)
{
    const auto existing = children(m_text, begin);
    std::string separator;
    std::string colon = m_newline.empty() ? ":" : ": ";
    std::string indentation;
    std::size_t at = 0;
    if (existing.empty()) {
        // The end is one past the closing bracket, so end - begin - 2 is the length between the
        // brackets, 0 for {}.
        const std::size_t end = JsonSpanScanner(m_text).valueEnd(begin);
        if (end == std::string::npos)
            refuse();
        const std::string outer = lineIndentation(std::string_view(m_text).substr(0, begin));
        indentation = outer + m_indentation;
        const std::string piece =
            (key ? format(*key, "") + colon : std::string()) + format(value, indentation);
        // The container's own spacing stays first, where eraseChild finds it again.
        const std::string inside = m_text.substr(begin + 1, end - begin - 2);
        // With a two-space unit, a top-level {} becomes a brace, a line with "a": 1 after two
        // spaces, and a brace on its own line.
        const std::string inner =
            inside + (m_newline.empty() ? piece : m_newline + indentation + piece + m_newline + outer);
        m_text.replace(begin + 1, end - begin - 2, inner);
        return;
    }
    // Copy how the last child is set off from the one before (or from the bracket).
    const Element& last = existing.back();
    // [1, 2] gives the separator ", " and grows to [1, 2, 3]. An only child has no comma to copy,
    // so one is put before its own leading space: [ 1] grows to [ 1, 2].
    const std::size_t from = existing.size() > 1 ? existing[existing.size() - 2].end : begin + 1;
    separator = (existing.size() > 1 ? "" : ",") + m_text.substr(from, last.begin - from);
    if (key) {
        const auto members = membersAt(m_text, begin);
        colon = m_text.substr(members.back().keyEnd, members.back().valueBegin - members.back().keyEnd);
    }
    at = last.end;
    const std::string before = m_text.substr(0, at) + separator;
    // Measured on the text with the separator applied, so if the separator breaks the line, the
    // indentation is that of the new line.
    indentation = lineIndentation(before);
    m_text.insert(at,
                  separator + (key ? format(*key, "") + colon : std::string()) + format(value, indentation));
}

// From [1, 2, 3], index 2 leaves [1, 2] and index 0 leaves [2, 3]; spacing before the closing
// bracket stays in both cases.
void ConfigurationSplice::eraseChild(std::size_t begin, std::size_t index)
{
    const auto existing = children(m_text, begin);
    if (index >= existing.size())
        refuse();
    if (existing.size() == 1) {
        const std::size_t end = JsonSpanScanner(m_text).valueEnd(begin);
        if (end == std::string::npos)
            refuse();
        // What insertLast put before the child past the container's own spacing is a line break
        // and indentation: the spacing is what comes before the last line break, or all of it.
        std::string_view inside =
            std::string_view(m_text).substr(begin + 1, existing.front().begin - begin - 1);
        if (const std::size_t lineFeed = inside.rfind('\n'); lineFeed != std::string_view::npos)
            inside = inside.substr(0, lineFeed > 0 && inside[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed);
        m_text.replace(begin + 1, end - begin - 2, std::string(inside));
        return;
    }
    // The last child goes with the separator before it, any other with the one after it, so
    // that removing what insertLast added restores the bytes exactly.
    if (index + 1 == existing.size())
        m_text.erase(existing[index - 1].end, existing[index].end - existing[index - 1].end);
    else
        m_text.erase(existing[index].begin, existing[index + 1].begin - existing[index].begin);
}

// Runs a change as all or nothing. set() may have edited several members before one refuses, so
// the whole text is put back. Nothing sets m_intact to true again, and later changes return at
// once.
template <typename Change> void ConfigurationSplice::attempt(Change change)
{
    if (!m_intact)
        return;
    std::string before = m_text;
    try {
        change();
    } catch (const AgentConfigError&) {
        m_text = std::move(before);
        m_intact = false;
    }
}

void ConfigurationSplice::setMember(const Path& object, const std::string& key, const nlohmann::json& value)
{
    attempt([&] { set(object, key, value); });
}

// Calls itself and erase() rather than the public methods, so a refusal at any depth reaches the
// one attempt() around the outermost call.
void ConfigurationSplice::set(const Path& object, const std::string& key, const nlohmann::json& value)
{
    const std::size_t begin = locate(object);
    const auto members = membersAt(m_text, begin);
    const auto found =
        std::find_if(members.begin(), members.end(), [&](const auto& member) { return member.key == key; });
    if (found == members.end()) {
        insertLast(begin, &key, value);
        return;
    }
    const auto current = nlohmann::json::parse(
        std::string_view(m_text).substr(found->valueBegin, found->valueEnd - found->valueBegin), nullptr,
        false);
    if (current.is_discarded())
        refuse();
    // Compared as written: 1.0 and 1 are equal numbers but not the same text.
    if (current.dump() == value.dump())
        return;
    // Stale members go first, then each wanted one is set: {"a":1,"b":2} on its way to
    // {"b":3,"c":4} loses a, changes b in place and gains c at the end.
    if (current.is_object() && value.is_object()) {
        Path path = object;
        path.push_back(key);
        // The list is read once, before any erasing; its offsets go stale, but only the keys are
        // used.
        for (const auto& member : membersAt(m_text, found->valueBegin)) {
            if (!value.contains(member.key))
                erase(path, member.key);
        }
        for (const auto& [name, inner] : value.items())
            set(path, name, inner);
        return;
    }
    // Arrays land here as well, so one that differs is rewritten whole, not element by element.
    m_text.replace(found->valueBegin, found->valueEnd - found->valueBegin,
                   format(value, lineIndentation(std::string_view(m_text).substr(0, found->valueBegin))));
}

void ConfigurationSplice::eraseMember(const Path& object, const std::string& key)
{
    attempt([&] { erase(object, key); });
}

void ConfigurationSplice::erase(const Path& object, const std::string& key)
{
    const std::size_t begin = locate(object);
    const auto members = membersAt(m_text, begin);
    const auto found =
        std::find_if(members.begin(), members.end(), [&](const auto& member) { return member.key == key; });
    // A key that is not there counts as a failed change, which through eraseMember breaks the
    // splice.
    if (found == members.end())
        refuse();
    eraseChild(begin, static_cast<std::size_t>(found - members.begin()));
}

void ConfigurationSplice::appendElement(const Path& array, const nlohmann::json& value)
{
    attempt([&] {
        const std::size_t begin = locate(array);
        // insertLast would also accept an object and write a value without a key into it.
        if (m_text[begin] != '[')
            refuse();
        insertLast(begin, nullptr, value);
    });
}

void ConfigurationSplice::eraseElement(const Path& array, std::size_t index)
{
    attempt([&] {
        const std::size_t begin = locate(array);
        // eraseChild would remove a member of an object by its index just as readily.
        if (m_text[begin] != '[')
            refuse();
        eraseChild(begin, index);
    });
}

} // namespace ferrolune
