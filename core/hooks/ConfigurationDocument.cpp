/*
 * Splits a JSON object file into byte spans of its top-level members and builds a changed file
 * from them. The constructor runs the scanner for spans, nesting depth and duplicate keys, then
 * the JSON reader for full syntax, and either step can refuse the bytes. replacing() then copies
 * spans where it can and calls format() for new values. The spans, the parsed object and the bytes
 * must therefore describe the same text, and no method alters them after construction.
 */
#include "core/hooks/ConfigurationDocument.h"

#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentConfigFiles.h"

#include <QStringList>
#include <string_view>

namespace ferrolune {

namespace {

using Case = AgentConfigErrorCase;

[[noreturn]] void refuse()
{
    throw AgentConfigError(Case::invalidConfiguration);
}

bool isWhitespace(char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

// Finds where each top-level member and its value begin and end. The bytes are strict JSON or
// refused, so only structure, strings and nesting need tracking.
class ConfigJSONScanner
{
public:
    // The top-level object is depth 1, so an object at depth 63 passes and one at 64 is refused.
    // The limit also bounds the scanner's own recursion.
    static constexpr int maxDepth = 63;

    explicit ConfigJSONScanner(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t position = 0;
    std::size_t closing = 0;

    void whitespace()
    {
        while (position < m_bytes.size() && isWhitespace(m_bytes[position]))
            ++position;
    }

    bool atEnd() const { return position >= m_bytes.size(); }
    char current() const { return m_bytes[position]; }

    std::string string()
    {
        if (atEnd() || current() != '"')
            refuse();
        std::size_t end = position + 1;
        // A backslash skips the byte after it, so an escaped quote does not end the string; a
        // backslash as the last byte carries end past the text and is refused.
        while (end < m_bytes.size() && m_bytes[end] != '"')
            end += m_bytes[end] == '\\' ? 2u : 1u;
        if (end >= m_bytes.size())
            refuse();
        const auto decoded =
            nlohmann::json::parse(m_bytes.substr(position, end + 1 - position), nullptr, false);
        if (!decoded.is_string())
            refuse();
        position = end + 1;
        return decoded.get<std::string>();
    }

    void value(int depth)
    {
        if (depth > maxDepth)
            refuse();
        whitespace();
        if (atEnd())
            refuse();
        if (current() == '"') {
            string();
        } else if (current() == '{') {
            object(depth + 1);
        } else if (current() == '[') {
            ++position;
            whitespace();
            if (!atEnd() && current() != ']') {
                while (true) {
                    value(depth + 1);
                    whitespace();
                    if (atEnd() || current() != ',')
                        break;
                    ++position;
                }
            }
            if (atEnd() || current() != ']')
                refuse();
            ++position;
        } else {
            // A number or literal is only skipped here, so "tru" gets through, as does a trailing
            // comma; the full parse in the constructor refuses both.
            while (!atEnd() && !isWhitespace(current()) && current() != ',' && current() != ']' &&
                   current() != '}')
                ++position;
        }
    }

    // Consumes an object from its opening brace and returns its member spans. For {"a": 1, "b": 2}
    // at depth 1 the member spans are 1 to 7 and 8 to 15, the value spans 6 to 7 and 14 to 15, and
    // closing is 15.
    std::vector<ConfigurationDocument::Member> object(int depth)
    {
        if (depth > maxDepth || atEnd() || current() != '{')
            refuse();
        ++position;
        std::size_t memberStart = position;
        std::set<std::string> seen;
        std::vector<ConfigurationDocument::Member> members;
        while (true) {
            whitespace();
            if (atEnd())
                refuse();
            if (current() == '}') {
                // Nested objects run through here too, and only the outermost brace may set
                // closing.
                if (depth == 1)
                    closing = position;
                ++position;
                return members;
            }
            std::string key = string();
            // Refused at every depth, since the JSON reader would keep only one of two equal keys
            // and the other would be lost without notice.
            if (!seen.insert(key).second)
                refuse();
            whitespace();
            if (atEnd() || current() != ':')
                refuse();
            ++position;
            whitespace();
            const std::size_t valueStart = position;
            value(depth);
            const std::size_t valueEnd = position;
            whitespace();
            members.push_back({std::move(key), {memberStart, position}, {valueStart, valueEnd}});
            if (atEnd() || (current() != ',' && current() != '}'))
                refuse();
            if (current() == ',') {
                ++position;
                memberStart = position;
            }
        }
    }

private:
    std::string_view m_bytes;
};

// Takes the leading blanks of the first line after the opening one that starts with a quote, so a
// tab before "a" gives one tab. A text on one line, or a key at the margin, gives two spaces.
std::string detectIndentation(std::string_view bytes)
{
    const std::string fallback = "  ";
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QStringList pieces = text.split(u'\n', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return fallback;
    for (qsizetype index = 1; index < pieces.size(); ++index) {
        const QString& piece = pieces[index];
        qsizetype lead = 0;
        while (lead < piece.size() && (piece[lead] == u' ' || piece[lead] == u'\t'))
            ++lead;
        qsizetype end = piece.size();
        while (end > lead && (piece[end - 1] == u' ' || piece[end - 1] == u'\t'))
            --end;
        if (lead < end && piece[lead] == u'"')
            return lead == 0 ? fallback : piece.left(lead).toStdString();
    }
    return fallback;
}

} // namespace

ConfigurationDocument::ConfigurationDocument(std::string bytes) : m_bytes(std::move(bytes))
{
    if (m_bytes.size() > AgentConfigFiles::sizeLimit)
        refuse();
    // The scan runs first: it bounds the nesting before the reader builds anything.
    ConfigJSONScanner scanner(m_bytes);
    scanner.whitespace();
    m_members = scanner.object(1);
    m_closing = scanner.closing;
    scanner.whitespace();
    if (!scanner.atEnd())
        refuse();
    m_object = nlohmann::json::parse(m_bytes, nullptr, false);
    if (!m_object.is_object())
        refuse();
    m_indentation = detectIndentation(m_bytes);
}

std::string ConfigurationDocument::canonical(const nlohmann::json& value)
{
    return value.dump();
}

std::string ConfigurationDocument::format(const nlohmann::json& value) const
{
    const std::string pretty = value.dump(2);
    std::string result;
    std::size_t start = 0;
    bool first = true;
    while (start <= pretty.size()) {
        const std::size_t end = std::min(pretty.find('\n', start), pretty.size());
        std::string_view line(pretty.data() + start, end - start);
        if (!first) {
            result += '\n';
            std::size_t spaces = 0;
            while (spaces < line.size() && line[spaces] == ' ')
                ++spaces;
            // dump indents by two, so spaces / 2 is the level inside the value, plus one for the
            // member's own. With tabs, {"x":1} gets two before "x" and one before its closing
            // brace.
            for (std::size_t level = 0; level < spaces / 2 + 1; ++level)
                result += m_indentation;
            line.remove_prefix(spaces);
        }
        result += line;
        first = false;
        start = end + 1;
    }
    return result;
}

std::string ConfigurationDocument::replacing(const nlohmann::json& object,
                                             const std::set<std::string>& keys) const
{
    std::vector<std::string> pieces;
    std::set<std::string> present;
    for (const auto& member : m_members) {
        present.insert(member.key);
        const auto found = object.find(member.key);
        if (found == object.end())
            continue;
        const auto slice = [this](std::size_t from, std::size_t to) {
            return m_bytes.substr(from, to - from);
        };
        // An unchanged or unnamed member is copied byte for byte, even if `object` holds another
        // value for an unnamed one.
        if (!keys.contains(member.key) || canonical(m_object.at(member.key)) == canonical(*found)) {
            pieces.push_back(slice(member.member.first, member.member.second));
        } else {
            // Only the value's bytes are swapped; key, colon and surrounding spacing come from the
            // file.
            pieces.push_back(slice(member.member.first, member.value.first) + format(*found) +
                             slice(member.value.second, member.member.second));
        }
    }
    // nlohmann's object keeps its keys sorted, so new keys come out in ascending order.
    for (const auto& [key, value] : object.items()) {
        if (!present.contains(key))
            pieces.push_back("\n" + m_indentation + nlohmann::json(key).dump() + ": " + format(value));
    }
    std::string output = "{";
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0)
            output += ',';
        output += pieces[index];
    }
    if (!pieces.empty() && output.back() != '\n')
        output += '\n';
    // Copies from the closing brace on, so whatever followed it in the file is kept.
    output.append(m_bytes, m_closing);
    return output;
}

} // namespace ferrolune
