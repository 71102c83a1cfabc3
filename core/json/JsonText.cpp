/*
 * Reads JSON text into a Json tree and writes trees back as text. Parsing runs the library's SAX
 * reader into ExactNumberBuilder, which adds its own checks on depth, repeated keys and numbers
 * and forwards the events to the library's DOM builder. Numbers a double cannot reproduce, and
 * parts given as ready compact text, sit in the tree as binary values told apart by subtype.
 * JsonWriter looks for those subtypes before it treats a value as plain JSON, so the tags must
 * stay the same on both sides.
 */
#include "core/json/JsonText.h"

#include "core/json/Decimal.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonUniqueKeys.h"

#include <charconv>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

namespace ferrolune {

namespace {

// Marks a binary value as the text of a number; JSON text never yields binary values.
constexpr std::uint64_t numberTextSubtype = 0x4e554d; // "NUM"
// Marks a binary value as the compact text of a value.
constexpr std::uint64_t compactTextSubtype = 0x4a534e; // "JSN"

// json_sax_dom_parser is the library's own DOM builder, not part of its public interface, so
// any release may change it. It is used only with the release it was checked against;
// JsonSaxBuilderTest holds what this code relies on from it.
#if NLOHMANN_JSON_VERSION_MAJOR != 3 || NLOHMANN_JSON_VERSION_MINOR != 11 || NLOHMANN_JSON_VERSION_PATCH != 2
#error "nlohmann/json is not 3.11.2: check ExactNumberBuilder against this release's json_sax_dom_parser"
#endif

// The DOM builder of the library, with a depth limit and exact number texts.
class ExactNumberBuilder
{
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

    ExactNumberBuilder(Json& root, bool uniqueKeys) : m_base(root), m_uniqueKeys(uniqueKeys) {}

    bool null() { return m_base.null(); }
    bool boolean(bool value) { return m_base.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_base.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_base.number_unsigned(value); }
    // The reader also calls this for whole numbers too large for 64 bits, so their digits go
    // through the same test.
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        Json number = parsedJsonNumber(value, text);
        // A number kept as text must enter the tree as a binary value, because number_float would
        // store only the double.
        if (number.is_binary())
            return m_base.binary(number.get_binary());
        return m_base.number_float(value, text);
    }
    bool string(Json::string_t& value) { return m_base.string(value); }
    bool binary(Json::binary_t& value) { return m_base.binary(value); }
    bool start_object(std::size_t length)
    {
        // Each open object has its own key set, so {"a":{"a":1}} passes while {"a":1,"a":2} is
        // refused.
        if (m_uniqueKeys)
            m_keys.emplace_back();
        return enter() && m_base.start_object(length);
    }
    bool key(Json::string_t& value)
    {
        if (m_uniqueKeys && !m_keys.back().insert(value).second)
            return false;
        return m_base.key(value);
    }
    bool end_object()
    {
        if (m_uniqueKeys)
            m_keys.pop_back();
        return leave() && m_base.end_object();
    }
    bool start_array(std::size_t length) { return enter() && m_base.start_array(length); }
    bool end_array() { return leave() && m_base.end_array(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Objects and arrays share the counter. It goes up before the test, so exactly
    // JsonLimits::depth levels pass and the next one stops the parse.
    bool enter() { return ++m_depth <= JsonLimits::depth; }
    bool leave()
    {
        --m_depth;
        return true;
    }

    Base m_base;
    bool m_uniqueKeys;
    // The keys of every object still open, innermost last, when repeats are refused.
    std::vector<std::unordered_set<std::string>> m_keys;
    std::size_t m_depth = 0;
};

// The text a binary value of `subtype` holds.
std::optional<std::string_view> binaryText(const Json& value, std::uint64_t subtype)
{
    if (!value.is_binary())
        return std::nullopt;
    const auto& bytes = value.get_binary();
    if (!bytes.has_subtype() || bytes.subtype() != subtype)
        return std::nullopt;
    // The view points into the bytes of `value`, so it must not outlive that value or a change to
    // it.
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Thrown when a text being written passes its length limit.
struct TextTooLong
{};

// Builds the text in one string and throws TextTooLong once it passes the limit. Brackets and
// commas added straight to m_out are counted at the next check(), and every path through write()
// ends in an append(), so none goes uncounted.
class JsonWriter
{
public:
    JsonWriter(int indent, std::size_t maximumBytes) : m_indent(indent), m_maximumBytes(maximumBytes) {}

    void write(const Json& value, int depth)
    {
        if (const auto text = jsonNumberText(value)) {
            append(*text);
            return;
        }
        if (const auto text = binaryText(value, compactTextSubtype)) {
            writeCompact(*text, depth);
            return;
        }
        const bool isObject = value.is_object();
        if (!isObject && !value.is_array()) {
            // With the strict handler the library throws on a string that is not valid UTF-8
            // instead of replacing the bad bytes.
            append(value.dump(-1, ' ', false, Json::error_handler_t::strict));
            return;
        }
        m_out += isObject ? '{' : '[';
        // An empty container gets no line break and stays {} or [].
        if (!value.empty()) {
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first)
                    m_out += ',';
                first = false;
                newLine(depth + 1);
                if (isObject) {
                    append(Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::strict));
                    m_out += m_indent >= 0 ? ": " : ":";
                }
                write(*it, depth + 1);
            }
            newLine(depth);
        }
        append(isObject ? "}" : "]");
    }

    std::string take() { return std::move(m_out); }

private:
    // Lays out compact text as write() lays out the value it stands for.
    void writeCompact(std::string_view text, int depth)
    {
        if (m_indent < 0) {
            append(text);
            return;
        }
        // Brackets, commas and colons inside a string are plain text, so quotes and escapes are
        // tracked: in "a\",b" neither the escaped quote nor the comma changes the layout.
        bool inString = false;
        bool escaped = false;
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (inString) {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
                continue;
            }
            if (c == '"') {
                inString = true;
                continue;
            }
            const bool opens = c == '{' || c == '[';
            if (!opens && c != '}' && c != ']' && c != ',' && c != ':')
                continue;
            // An empty pair stays in the run still to be copied, as write() keeps it on one line.
            // In {"a":[]} the [] is copied when the final brace is reached.
            if (opens && i + 1 < text.size() && (text[i + 1] == '}' || text[i + 1] == ']')) {
                ++i;
                continue;
            }
            append(text.substr(start, i - start));
            start = i + 1;
            if (opens) {
                m_out += c;
                newLine(++depth);
            } else if (c == ',') {
                m_out += c;
                newLine(depth);
            } else if (c == ':') {
                m_out += ": ";
            } else {
                // The depth falls before the line break, so the bracket lines up with the line
                // that opened it. With indent 2, [1,2] at depth 0 puts 1 and 2 after two spaces
                // and the ] at the margin.
                newLine(--depth);
                m_out += c;
            }
        }
        append(text.substr(start));
    }

    void newLine(int depth)
    {
        if (m_indent < 0)
            return;
        m_out += '\n';
        m_out.append(static_cast<std::size_t>(m_indent * depth), ' ');
        check();
    }

    void append(std::string_view text)
    {
        m_out += text;
        check();
    }

    void check() const
    {
        if (m_out.size() > m_maximumBytes)
            throw TextTooLong{};
    }

    std::string m_out;
    int m_indent;
    std::size_t m_maximumBytes;
};

Json parseText(std::string_view text, bool uniqueKeys)
{
    Json root;
    ExactNumberBuilder builder(root, uniqueKeys);
    // A syntax error, too much nesting, a refused repeated key and a raw NUL all arrive here as
    // false and become the same malformed error.
    if (!runJsonSax(text, builder))
        throw JsonDecodeError(JsonDecodeError::Kind::malformed);
    return root;
}

} // namespace

Json parsedJsonNumber(double value, const std::string& text)
{
    const auto exact = Decimal::fromText(text);
    // A double near 12345678901234567890.5 cannot hold the fraction, so that number stays text. So
    // does one that Decimal gives no value for.
    if (exact && std::isfinite(value) && exact == Decimal::fromDouble(value))
        return value;
    return jsonNumberFromText(text);
}

Json parseJson(std::string_view text)
{
    return parseText(text, false);
}

Json parseJsonUniqueKeys(std::string_view text)
{
    return parseText(text, true);
}

std::string dumpJson(const Json& value, int indent)
{
    // No string grows past SIZE_MAX, so TextTooLong never leaves this overload.
    JsonWriter writer(indent, SIZE_MAX);
    writer.write(value, 0);
    return writer.take();
}

std::optional<std::string> dumpJson(const Json& value, int indent, std::size_t maximumBytes)
{
    JsonWriter writer(indent, maximumBytes);
    try {
        writer.write(value, 0);
    } catch (const TextTooLong&) {
        return std::nullopt;
    }
    return writer.take();
}

Json jsonFromCompactText(std::string_view text)
{
    // The bytes are copied, not parsed, so the value reports is_binary() even when its text is an
    // object.
    return Json::binary(Json::binary_t::container_type(text.begin(), text.end()), compactTextSubtype);
}

Json jsonNumberFromText(std::string_view text)
{
    // The text is not checked here and is later written without quotes, so it must already be a
    // JSON number.
    return Json::binary(Json::binary_t::container_type(text.begin(), text.end()), numberTextSubtype);
}

std::optional<std::string_view> jsonNumberText(const Json& value)
{
    return binaryText(value, numberTextSubtype);
}

bool isJsonNumber(const Json& value)
{
    // A value from jsonFromCompactText does not count as a number, even for the text 5, because
    // its subtype differs.
    return value.is_number() || jsonNumberText(value).has_value();
}

} // namespace ferrolune
