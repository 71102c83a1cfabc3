/*
 * Parses a TOML configuration line by line, refuses what falls outside a small subset, and
 * rewrites the text with chosen [[hooks]] tables removed and others appended. The constructor
 * checks the bytes, splits them into lines and passes each through comment stripping, key or
 * table-path parsing and value decoding, while PathTree catches clashing names. Each [[hooks]]
 * table becomes an Entry whose line range points back into m_lines. replacing compares those raw
 * lines with the text from render, so a table is recognised by its spelling, not by its decoded
 * fields. The rewritten text is parsed again before it is returned.
 */
#include "core/hooks/KimiHookDocument.h"

#include "core/hooks/AgentConfigError.h"

#include <QString>
#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace ferrolune {

namespace {

using Case = AgentConfigErrorCase;
using nlohmann::json;
using Path = std::vector<std::string>;

// Reports syntax or structure outside the accepted subset, such as an inline table or a multi-line
// string, even where TOML itself would allow it.
[[noreturn]] void unsupported()
{
    throw AgentConfigError(Case::unsupportedSchema);
}

// Reports input of an accepted shape with unusable content: a line without '=', an empty value, a
// repeated key, a number out of range or a hook table with bad fields.
[[noreturn]] void invalid()
{
    throw AgentConfigError(Case::invalidConfiguration);
}

std::string trimmed(std::string_view text)
{
    // Only space and tab count as blank, as in TOML, so any other odd character stays in the text
    // and fails a later check.
    const auto blank = [](char character) { return character == ' ' || character == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Accepts TOML bare keys only. Dots and quotes fail here, which is why dotted and quoted keys
// before '=' are refused, while table headers get their own handling in component.
bool validKey(std::string_view key)
{
    // The loop below would let an empty key through.
    if (key.empty())
        return false;
    for (const char character : key) {
        const bool bare = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                          (character >= '0' && character <= '9') || character == '_' || character == '-';
        if (!bare)
            return false;
    }
    return true;
}

// Walks `text` with TOML's quoting: calls `outside(index)` for every character outside a string
// (false stops the walk). A text that ends inside a string or after its backslash is refused.
template <typename Outside> void walkQuoted(std::string_view text, Outside&& outside)
{
    // Holds the quote character that opened the current string, or 0 outside one; the other kind
    // of quote is then ordinary text.
    char quote = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (quote == '"') {
            if (character == '\\') {
                // Skips the escaped character, so that \" does not end the string. Literal strings
                // in single quotes have no escapes and need no such step.
                if (++index >= text.size())
                    unsupported();
            } else if (character == '"') {
                quote = 0;
            }
        } else if (quote == '\'') {
            if (character == '\'')
                quote = 0;
        } else if (character == '"' || character == '\'') {
            quote = character;
        } else if (!outside(index)) {
            // Stopping early skips the check for an open string, so an apostrophe in a trailing
            // comment, as in a = 1 # it's, does no harm.
            return;
        }
    }
    if (quote != 0)
        unsupported();
}

// Cuts the line at the first '#' outside a string: command = "echo #1" # run keeps the first '#'
// and loses everything from the second.
std::string withoutComment(const std::string& line)
{
    std::size_t end = line.size();
    walkQuoted(line, [&](std::size_t index) {
        if (line[index] != '#')
            return true;
        end = index;
        return false;
    });
    return line.substr(0, end);
}

// Checks escapes before the text goes to the JSON parser, which is laxer than TOML in one point:
// it accepts \/ and TOML does not. Also used on whole arrays, so it tracks where each
// double-quoted string begins and ends.
bool validBasicEscapes(std::string_view text)
{
    bool inside = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (!inside) {
            inside = character == '"';
            continue;
        }
        if (character == '"') {
            inside = false;
        } else if (character == '\\') {
            if (++index >= text.size())
                return false;
            if (std::string_view("\"\\btnfru").find(text[index]) == std::string_view::npos)
                return false;
        }
    }
    return !inside;
}

// [+-]?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, checked in one pass.
bool decimalNumber(std::string_view text)
{
    std::size_t at = 0;
    // Moves `at` past a run of digits and returns its length, so 0 means that a required digit is
    // missing.
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - start;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t start = at;
    const std::size_t integer = digits();
    // Refuses leading zeros: 0 and 10 pass, 007 does not.
    if (integer == 0 || (integer > 1 && text[start] == '0'))
        return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (digits() == 0)
            return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (digits() == 0)
            return false;
    }
    // Anything left over, as in 1_000, 0x10 or a date, makes the text no plain decimal.
    return at == text.size();
}

// Decodes one value that must fit on its line. The first character picks the form, and JSON
// parsing does the work for basic strings and arrays because the accepted subset is shared by both
// formats. Callers pass trimmed text without its comment.
json value(const std::string& text)
{
    if (text.empty())
        invalid();
    if (text.front() == '"') {
        // The triple quote must be caught by its prefix, since """a""" would pass the escape check
        // as three adjacent strings.
        if (text.rfind("\"\"\"", 0) == 0 || !validBasicEscapes(text))
            unsupported();
        // With exceptions turned off, a failed parse gives a discarded value, which is not a
        // string; trailing text after the closing quote ends up here too.
        json decoded = json::parse(text, nullptr, false);
        if (!decoded.is_string())
            unsupported();
        return decoded;
    }
    if (text.front() == '\'') {
        // The length check refuses a lone quote, whose first and last characters are the same one.
        if (text.size() < 2 || text.back() != '\'')
            unsupported();
        const std::string inner = text.substr(1, text.size() - 2);
        // An inner quote means either a ''' string or text after the closing quote.
        if (inner.find('\'') != std::string::npos)
            unsupported();
        for (const char character : text) {
            if (static_cast<unsigned char>(character) < 0x20)
                unsupported();
        }
        return inner;
    }
    if (text == "true" || text == "false")
        return text == "true";
    if (text.front() == '[') {
        // Single-quoted elements, nested arrays, trailing commas and arrays continued on the next
        // line are all refused by the parse or the element check below; an empty array passes.
        if (!validBasicEscapes(text))
            unsupported();
        json decoded = json::parse(text, nullptr, false);
        if (!decoded.is_array())
            unsupported();
        for (const auto& element : decoded) {
            if (!element.is_string() && !element.is_number() && !element.is_boolean())
                unsupported();
        }
        return decoded;
    }
    if (!decimalNumber(text))
        unsupported();
    // from_chars does not accept a leading '+', though it does accept '-'.
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    std::int64_t integer = 0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), integer);
    // A partial read means a fraction or exponent: 1.5 stops at the dot and is read again as a
    // real. An integer too large for 64 bits also falls through and becomes a real.
    if (error == std::errc() && end == text.data() + text.size())
        return integer;
    double real = 0;
    const auto [last, failure] = std::from_chars(begin, text.data() + text.size(), real);
    if (failure != std::errc() || last != text.data() + text.size() || !std::isfinite(real))
        invalid();
    return real;
}

// Decodes one piece of a table path, either bare or quoted; blanks around it are dropped, so [a .
// b] names the same table as [a.b].
std::string component(const std::string& segment)
{
    const std::string text = trimmed(segment);
    if (validKey(text))
        return text;
    if (text.empty() || (text.front() != '"' && text.front() != '\''))
        unsupported();
    const json decoded = value(text);
    if (!decoded.is_string())
        unsupported();
    const auto& name = decoded.get_ref<const std::string&>();
    for (const QChar character : QString::fromStdString(name)) {
        const auto category = character.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            unsupported();
    }
    return name;
}

// Splits a table path at dots outside quotes: a."b.c" gives the two pieces a and b.c. An empty
// piece, as after a trailing dot, is refused by component.
Path tablePath(const std::string& text)
{
    Path path;
    std::size_t start = 0;
    walkQuoted(text, [&](std::size_t index) {
        if (text[index] == '.') {
            path.push_back(component(text.substr(start, index - start)));
            start = index + 1;
        }
        return true;
    });
    path.push_back(component(text.substr(start)));
    return path;
}

// Every table and key path seen, one node per path, so that each check costs the length of its
// own path rather than the number of paths seen before.
class PathTree
{
public:
    struct Node
    {
        // Set when a key was assigned at this path; no table may then use the path or extend it.
        bool key = false;
        // Set when a header named exactly this path, so a second identical header can be refused.
        // A parent implied by a longer header has only tableBelow set and may still be opened
        // later.
        bool table = false;
        // A table lies strictly below this path.
        bool tableBelow = false;
    };

    // The nodes of `path` below `from`, each prefix's first and the whole path's last, made where
    // missing.
    std::vector<std::size_t> walk(const Path& path, std::size_t from = 0)
    {
        std::vector<std::size_t> trail;
        trail.reserve(path.size());
        std::size_t parent = from;
        for (const auto& component : path) {
            // The map key is the parent's index as fixed-width raw bytes followed by the name. The
            // fixed width keeps two different pairs of parent and name from giving the same key.
            std::string name(reinterpret_cast<const char*>(&parent), sizeof parent);
            name += component;
            // The index stored for a new child is the size before growth, which is the position
            // emplace_back then fills.
            const auto [found, added] = m_children.try_emplace(std::move(name), m_nodes.size());
            if (added)
                m_nodes.emplace_back();
            parent = found->second;
            trail.push_back(parent);
        }
        return trail;
    }

    // The reference is good only until the next walk, which may grow the vector and move its
    // nodes.
    Node& operator[](std::size_t index) { return m_nodes[index]; }

private:
    // Node 0 is the root.
    std::vector<Node> m_nodes = std::vector<Node>(1);
    std::unordered_map<std::string, std::size_t> m_children;
};

// Uses JSON string syntax as a TOML basic string. Line feeds and other control characters come out
// escaped, so a rendered value stays on one line.
std::string quote(const std::string& text)
{
    return json(text).dump();
}

// Brings text to NFC for comparison, so an accented letter stored as one code point equals the
// same letter stored as base plus mark. The bytes written to the file are not changed this way.
QString normalized(const std::string& text)
{
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C);
}

} // namespace

KimiHookDocument::KimiHookDocument(const std::string& bytes)
{
    // Lines are split at '\n' alone, so a file with CRLF endings is refused rather than half
    // understood.
    if (bytes.size() > sizeLimit || bytes.find('\0') != std::string::npos ||
        bytes.find('\r') != std::string::npos)
        unsupported();
    // The decoder call is lazy: assigning its result to a QString makes the decoding run and sets
    // the error flag. The lines are then cut from the raw bytes.
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString decoded =
        decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        unsupported();
    for (std::size_t start = 0;;) {
        const std::size_t end = bytes.find('\n', start);
        // A final line feed yields one last empty line, so joining the lines with '\n' gives back
        // the exact bytes.
        m_lines.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    // The node of the table the current keys belong to; 0 for the top level.
    std::size_t current = 0;
    bool inHook = false;
    Entry open;
    PathTree seen;
    // Stores the hook table being read, if there is one, and resets the state. It runs at each
    // header and once more after the loop, because the last table has no header after it.
    const auto close = [&] {
        if (inHook)
            m_entries.push_back(std::move(open));
        open = Entry{};
        inHook = false;
    };
    for (std::size_t index = 0; index < m_lines.size(); ++index) {
        const std::string line = trimmed(withoutComment(m_lines[index]));
        if (line.empty())
            continue;
        if (line.front() == '[') {
            close();
            if (line == "[[hooks]]") {
                // Each hook table gets its own node, such as #0 and then #1, so event may appear
                // once in each table without counting as a repeat.
                current = seen.walk({"hooks", "#" + std::to_string(m_entries.size())}).back();
                inHook = true;
                open.range = {index, index + 1};
                continue;
            }
            // Other arrays of tables, and [[ hooks ]] with inner blanks, stop here.
            if (line.back() != ']' || line.rfind("[[", 0) == 0 || line.size() < 2)
                unsupported();
            Path path = tablePath(line.substr(1, line.size() - 2));
            // Compared after decoding, so ["hooks"] and [hooks.x] are caught as well.
            if (path.front() == "hooks")
                unsupported();
            const auto trail = seen.walk(path);
            for (const std::size_t node : trail) {
                if (seen[node].key)
                    unsupported();
            }
            if (seen[trail.back()].table)
                unsupported();
            seen[trail.back()].table = true;
            // Marks the parents, so that after [a.b.c] and [a] a key b is refused for clashing
            // with the table below it.
            for (std::size_t above = 0; above + 1 < trail.size(); ++above)
                seen[trail[above]].tableBelow = true;
            current = trail.back();
            continue;
        }
        // The first '=' is the separator because a bare key cannot contain one; later ones belong
        // to the value, as in command = "A=1 run".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            invalid();
        const std::string key = trimmed(std::string_view(line).substr(0, equals));
        const std::string text = trimmed(std::string_view(line).substr(equals + 1));
        if (!validKey(key) || (key == "hooks" && current == 0))
            unsupported();
        auto& node = seen[seen.walk({key}, current).back()];
        if (node.key || node.table || node.tableBelow)
            invalid();
        node.key = true;
        // Values in unrelated tables are decoded too and then dropped, so one unsupported value
        // anywhere refuses the whole file.
        json parsed = value(text);
        if (!inHook)
            continue;
        if (key != "event" && key != "matcher" && key != "command" && key != "timeout")
            unsupported();
        open.fields[key] = std::move(parsed);
        // The range is half-open and grows with each key: a header at index 4 with keys at 5 to 7
        // gives {4, 8}. Blank and comment lines after the last key stay outside and survive a
        // removal.
        open.range.second = index + 1;
    }
    close();

    // Checked after the whole read because keys may come in any order. The timeout may be left
    // out; otherwise it must be an integer from 1 to 600, so 5.0 and 601 are refused.
    for (const auto& entry : m_entries) {
        const json& fields = entry.fields;
        const auto isString = [&](const char* key) {
            return fields.contains(key) && fields[key].is_string();
        };
        if (fields.empty() || !isString("event") || !isString("command") ||
            fields["command"].get_ref<const std::string&>().empty())
            invalid();
        if (fields.contains("matcher") && !isString("matcher"))
            invalid();
        if (fields.contains("timeout")) {
            const json& timeout = fields["timeout"];
            if (!timeout.is_number_integer() || timeout.get<std::int64_t>() < 1 ||
                timeout.get<std::int64_t>() > 600)
                invalid();
        }
    }
}

// Gives the exact spelling that replacing searches for as well as the one it appends, so changing
// it stops tables written earlier from being recognised. The timeout range is not checked here but
// by the parse of the finished text.
std::string KimiHookDocument::render(const json& entry)
{
    const auto field = [&](const char* key) {
        return entry.is_object() && entry.contains(key) ? entry[key] : json();
    };
    const json event = field("event");
    const json command = field("command");
    const json timeout = field("timeout");
    if (!event.is_string() || !command.is_string() || !timeout.is_number_integer())
        invalid();
    return "[[hooks]]\nevent = " + quote(event.get<std::string>()) +
           "\ncommand = " + quote(command.get<std::string>()) + "\ntimeout = " + timeout.dump();
}

// Pairs each owned entry with at most one table, drops the paired lines and appends the new
// tables. The document itself is not changed, and a result that breaks a constructor rule, such as
// the size limit, throws instead of being returned.
KimiHookDocument::Replacement KimiHookDocument::replacing(const std::vector<json>& owned,
                                                          const std::vector<json>& adding) const
{
    std::vector<bool> removed(m_entries.size(), false);
    Replacement result;
    result.found.assign(owned.size(), false);
    for (std::size_t wantedIndex = 0; wantedIndex < owned.size(); ++wantedIndex) {
        const json& entry = owned[wantedIndex];
        const QString wanted = normalized(render(entry));
        for (std::size_t index = 0; index < m_entries.size(); ++index) {
            // A table already taken cannot match again, so two equal owned entries need two equal
            // tables to both be found.
            if (removed[index])
                continue;
            std::string text;
            for (std::size_t line = m_entries[index].range.first; line < m_entries[index].range.second;
                 ++line)
                text += (line > m_entries[index].range.first ? "\n" : "") + m_lines[line];
            // Raw lines are compared, so a table with a matcher, a comment between its keys or
            // another key order does not match and stays in the file.
            if (normalized(text) == wanted) {
                removed[index] = true;
                result.found[wantedIndex] = true;
                ++result.removed;
                break;
            }
        }
    }
    std::vector<bool> drop(m_lines.size(), false);
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        if (removed[index]) {
            for (std::size_t line = m_entries[index].range.first; line < m_entries[index].range.second;
                 ++line)
                drop[line] = true;
        }
    }
    std::string& text = result.bytes;
    bool first = true;
    for (std::size_t line = 0; line < m_lines.size(); ++line) {
        if (drop[line])
            continue;
        // A flag is needed rather than a test for empty text: with the lines "" and "a" the text
        // is still empty at the second line, and the leading line feed would be lost.
        if (!first)
            text += '\n';
        text += m_lines[line];
        first = false;
    }
    for (const auto& entry : adding) {
        // Closes a last line that had no line feed, so the new header starts on its own line.
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text += render(entry) + "\n";
    }
    // The result must itself be a file this document accepts.
    [[maybe_unused]] const KimiHookDocument reparsed(text);
    return result;
}

} // namespace ferrolune
