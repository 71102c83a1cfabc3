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
constexpr std::size_t maximumDepth = 512;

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
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        Json number = parsedJsonNumber(value, text);
        if (number.is_binary())
            return m_base.binary(number.get_binary());
        return m_base.number_float(value, text);
    }
    bool string(Json::string_t& value) { return m_base.string(value); }
    bool binary(Json::binary_t& value) { return m_base.binary(value); }
    bool start_object(std::size_t length)
    {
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
    bool enter() { return ++m_depth <= maximumDepth; }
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

void dumpInto(std::string& out, const Json& value, int indent, int depth)
{
    if (const auto text = jsonNumberText(value)) {
        out += *text;
        return;
    }
    const bool isObject = value.is_object();
    if (!isObject && !value.is_array()) {
        out += value.dump(-1, ' ', false, Json::error_handler_t::strict);
        return;
    }
    out += isObject ? '{' : '[';
    if (!value.empty()) {
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            if (indent >= 0) {
                out += '\n';
                out.append(static_cast<std::size_t>(indent * (depth + 1)), ' ');
            }
            if (isObject) {
                out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::strict);
                out += indent >= 0 ? ": " : ":";
            }
            dumpInto(out, *it, indent, depth + 1);
        }
        if (indent >= 0) {
            out += '\n';
            out.append(static_cast<std::size_t>(indent * depth), ' ');
        }
    }
    out += isObject ? '}' : ']';
}

Json parseText(std::string_view text, bool uniqueKeys)
{
    Json root;
    ExactNumberBuilder builder(root, uniqueKeys);
    if (!runJsonSax(text, builder))
        throw JsonDecodeError(JsonDecodeError::Kind::malformed);
    return root;
}

} // namespace

Json parsedJsonNumber(double value, const std::string& text)
{
    const auto exact = Decimal::fromText(text);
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
    std::string out;
    dumpInto(out, value, indent, 0);
    return out;
}

Json jsonNumberFromText(std::string_view text)
{
    return Json::binary(Json::binary_t::container_type(text.begin(), text.end()), numberTextSubtype);
}

std::optional<std::string_view> jsonNumberText(const Json& value)
{
    if (!value.is_binary())
        return std::nullopt;
    const auto& bytes = value.get_binary();
    if (!bytes.has_subtype() || bytes.subtype() != numberTextSubtype)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool isJsonNumber(const Json& value)
{
    return value.is_number() || jsonNumberText(value).has_value();
}

} // namespace ferrolune
