#include "core/json/JsonLineScanner.h"

#include "core/json/JsonLimits.h"
#include "core/json/JsonNumberToken.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <simdjson.h>
#include <stdexcept>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ferrolune {

namespace od = simdjson::ondemand;

namespace {

constexpr std::size_t maximumFields = 64;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isSpace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

std::string_view withoutTrailingSpace(std::string_view token)
{
    while (!token.empty() && isSpace(token.back()))
        token.remove_suffix(1);
    return token;
}

template <typename Word> Word wordAt(const char* at)
{
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Inline rather than memcmp: keys are a few bytes long and most differ in their length or their
// first bytes. Compared a word at a time, the last word overlapping the one before it.
bool sameText(std::string_view left, std::string_view right)
{
    const std::size_t size = left.size();
    if (size != right.size())
        return false;
    const char* const one = left.data();
    const char* const other = right.data();
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8)
            if (wordAt<std::uint64_t>(one + at) != wordAt<std::uint64_t>(other + at))
                return false;
        return wordAt<std::uint64_t>(one + size - 8) == wordAt<std::uint64_t>(other + size - 8);
    }
    if (size >= 4)
        return wordAt<std::uint32_t>(one) == wordAt<std::uint32_t>(other) &&
               wordAt<std::uint32_t>(one + size - 4) == wordAt<std::uint32_t>(other + size - 4);
    for (std::size_t index = 0; index < size; ++index)
        if (one[index] != other[index])
            return false;
    return true;
}

// Whether the `size` bytes at `from` hold a backslash. Inline rather than memchr for the short
// texts of most keys and values; the padding after the text lets each step read sixteen bytes.
bool hasBackslash(const char* from, std::size_t size)
{
#ifdef __SSE2__
    if (size > 64)
        return std::memchr(from, '\\', size) != nullptr;
    const __m128i backslash = _mm_set1_epi8('\\');
    for (std::size_t at = 0; at < size; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, backslash)));
        if (size - at < 16)
            mask &= (1U << (size - at)) - 1;
        if (mask != 0)
            return true;
    }
    return false;
#else
    return std::memchr(from, '\\', size) != nullptr;
#endif
}

// Up to 15 decimal digits with no leading zero: the counts of nearly every log line, accepted
// by parseJson and exact in a double. Checked eight bytes at a time, those past the token taken
// as '0' (the padding after the text lets them be read).
bool isPlainInteger(std::string_view token)
{
    const std::size_t size = token.size();
    if (size == 0 || size > 15 || (token[0] == '0' && size > 1))
        return false;
    const std::uint64_t zeros = 0x3030303030303030ULL;
    const std::uint64_t high = 0xF0F0F0F0F0F0F0F0ULL;
    for (std::size_t at = 0; at < size; at += 8) {
        std::uint64_t word = wordAt<std::uint64_t>(token.data() + at);
        if (size - at < 8) {
            const std::uint64_t kept = ~std::uint64_t{0} >> (64 - 8 * (size - at));
            word = (word & kept) | (zeros & ~kept);
        }
        // Each byte's high half is 3, and stays 3 with 6 added: '0' to '9'.
        if (((word & high) | (((word + 0x0606060606060606ULL) & high) >> 4)) != 0x3333333333333333ULL)
            return false;
    }
    return true;
}

// The value of eight decimal digits, combined in pairs, fours and eights within one word.
std::uint64_t eightDigits(std::uint64_t word)
{
    word -= 0x3030303030303030ULL;
    word = word * 10 + (word >> 8);
    return (((word & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
            (((word >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
           32;
}

// The value of 1 to 15 digits, which the padding after the text lets be read a word at a time:
// the first digits shifted to the top of their word behind zeros, then the last eight.
std::int64_t plainValue(std::string_view digits)
{
    const std::size_t size = digits.size();
    const std::size_t head = size > 8 ? size - 8 : size;
    const std::uint64_t zeros = 0x3030303030303030ULL;
    const std::uint64_t first = (wordAt<std::uint64_t>(digits.data()) - zeros) << (8 - head) * 8;
    std::uint64_t value = eightDigits(first + zeros);
    if (size > 8)
        value = value * 100'000'000 + eightDigits(wordAt<std::uint64_t>(digits.data() + head));
    return static_cast<std::int64_t>(value);
}

// The kind of a number, boolean or null token, or nothing when parseJson refuses it.
std::optional<JsonKind> scalarKind(od::json_type type, std::string_view token)
{
    if (type == od::json_type::number && isAcceptedJsonNumber(token))
        return JsonKind::number;
    if (type == od::json_type::boolean && (token == "true" || token == "false"))
        return JsonKind::boolean;
    if (type == od::json_type::null && token == "null")
        return JsonKind::null;
    return std::nullopt;
}

} // namespace

// The On Demand walk. It visits every value, since On Demand checks only what is read,
// and collects the fields on the way.
class JsonLineScanner::Parser
{
public:
    struct Slot
    {
        std::optional<JsonKind> kind;
        std::string_view text; // a string's value or another scalar's token
        bool boolean = false;
        bool plain = false; // a number of up to 15 digits, read without the general path
    };

    explicit Parser(std::vector<JsonFieldPath> fields);

    void collectTextParts(std::size_t field)
    {
        if (field >= m_slots.size())
            throw std::invalid_argument("JsonLineScanner: no such field");
        m_partFields |= std::uint64_t{1} << field;
        m_parts.resize(m_slots.size());
    }
    const std::vector<std::string_view>& textParts(std::size_t field) const
    {
        return (m_partFields >> field & 1) != 0 && slot(field).kind == JsonKind::array ? m_parts[field]
                                                                                       : m_noParts;
    }

    std::optional<JsonKind> scan(std::string_view text, std::size_t readable);
    // A slot whose field was not recorded since the last forget() holds nothing.
    const Slot& slot(std::size_t field) const
    {
        const Slot& held = m_slots.at(field);
        return (m_recorded >> field & 1) != 0 ? held : m_nothing;
    }

private:
    // The fields' paths as a tree of keys, so that each key of an object is compared once with
    // each distinct name asked for there rather than with every field.
    struct Edge
    {
        std::string key;
        std::uint64_t ending = 0; // the fields this member is
        std::uint64_t below = 0;  // the fields inside it
        std::size_t node = none;  // the object the fields inside it are looked up in
    };
    struct Node
    {
        std::vector<Edge> edges;
    };
    static constexpr std::size_t none = SIZE_MAX;

    std::optional<JsonKind> walkDocument(od::document& document, std::string_view text);
    // By reference: a copy of these small structs just written would stall on store forwarding.
    bool walkValue(od::value& value, std::size_t depth, std::uint64_t ending, std::size_t node);
    bool walkObject(od::object& object, std::size_t depth, std::size_t node);
    bool walkArray(od::array& array, std::size_t depth);
    // An array of parts, whose texts become the parts of `fields`.
    bool walkParts(od::array& array, std::size_t depth, std::uint64_t fields);
    // A member's key, unescaped when it needs to be.
    bool keyOf(od::field& field, std::string_view& key) const;
    // A string value's text, unescaped when it needs to be; false when it is no valid string.
    bool stringOf(od::value& value, std::string_view& text) const;
    // Most values are no field: that is told here, inline, before any call.
    void record(std::uint64_t fields, JsonKind kind, std::string_view text = {}, bool boolean = false,
                bool plain = false)
    {
        if (fields != 0)
            store(fields, kind, text, boolean, plain);
    }
    void store(std::uint64_t fields, JsonKind kind, std::string_view text, bool boolean, bool plain);
    // Whether a part of the text holds a backslash: none can before the text's first.
    bool escaped(std::string_view part) const
    {
        return part.data() + part.size() > m_firstBackslash && hasBackslash(part.data(), part.size());
    }
    // Empties the slots of these fields: what they held is left for the next store to replace.
    void forget(std::uint64_t fields) { m_recorded &= ~fields; }

    std::vector<Node> m_nodes;
    std::vector<Slot> m_slots;
    od::parser m_parser;
    // The text with the padding simdjson reads past its end.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    // The fields whose slots hold something.
    std::uint64_t m_recorded = 0;
    // The fields read as arrays of parts, and the texts of each one's last array.
    std::uint64_t m_partFields = 0;
    std::vector<std::vector<std::string_view>> m_parts;
    std::vector<std::string_view> m_partTexts;
    std::vector<std::string_view> m_noParts;
    // The first backslash of the text scanned, or its end: most texts hold none.
    const char* m_firstBackslash = nullptr;
    Slot m_nothing;
};

JsonLineScanner::Parser::Parser(std::vector<JsonFieldPath> fields) : m_nodes(1), m_slots(fields.size())
{
    if (fields.size() > maximumFields)
        throw std::invalid_argument("JsonLineScanner: too many fields");
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const std::uint64_t bit = std::uint64_t{1} << field;
        std::size_t node = 0;
        for (std::size_t depth = 0; depth < fields[field].size(); ++depth) {
            const std::string& key = fields[field][depth];
            auto edge = std::find_if(m_nodes[node].edges.begin(), m_nodes[node].edges.end(),
                                     [&key](const Edge& candidate) { return candidate.key == key; });
            if (edge == m_nodes[node].edges.end()) {
                m_nodes[node].edges.push_back(Edge{key});
                edge = m_nodes[node].edges.end() - 1;
            }
            if (depth + 1 == fields[field].size()) {
                edge->ending |= bit;
                break;
            }
            edge->below |= bit;
            if (edge->node == none) {
                edge->node = m_nodes.size();
                const std::size_t index = static_cast<std::size_t>(edge - m_nodes[node].edges.begin());
                m_nodes.emplace_back();
                node = m_nodes[node].edges[index].node;
            } else {
                node = edge->node;
            }
        }
    }
}

static_assert(JsonLineScanner::padding >= simdjson::SIMDJSON_PADDING);

std::optional<JsonKind> JsonLineScanner::Parser::scan(std::string_view text, std::size_t readable)
{
    forget(m_recorded);
    // parseJson skips one byte order mark at the start, and simdjson leaves that to its caller.
    if (text.starts_with(byteOrderMark))
        text.remove_prefix(byteOrderMark.size());
    // parseJson refuses a raw NUL byte anywhere, as JSON text never holds one.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (text.size() > simdjson::SIMDJSON_MAXSIZE_BYTES)
        return std::nullopt;
    // simdjson reads past the text's end, whatever lies there.
    if (readable < padding) {
        const std::size_t needed = text.size() + padding;
        if (m_capacity < needed) {
            m_capacity = std::max(needed, m_capacity * 2);
            m_buffer = std::make_unique_for_overwrite<char[]>(m_capacity);
        }
        std::memcpy(m_buffer.get(), text.data(), text.size());
        std::memset(m_buffer.get() + text.size(), ' ', padding);
        text = std::string_view(m_buffer.get(), text.size());
    }

    const std::size_t backslash = text.find('\\');
    m_firstBackslash = text.data() + (backslash == std::string_view::npos ? text.size() : backslash);
    od::document document;
    if (m_parser.iterate(text.data(), text.size(), text.size() + padding).get(document))
        return std::nullopt;
    const auto root = walkDocument(document, text);
    if (!root)
        forget(m_recorded);
    return root;
}

std::optional<JsonKind> JsonLineScanner::Parser::walkDocument(od::document& document, std::string_view text)
{
    od::json_type type;
    if (document.type().get(type))
        return std::nullopt;
    JsonKind kind = JsonKind::null;
    switch (type) {
    case od::json_type::object: {
        od::object object;
        if (document.get_object().get(object) || !walkObject(object, 1, 0))
            return std::nullopt;
        kind = JsonKind::object;
        break;
    }
    case od::json_type::array: {
        od::array array;
        if (document.get_array().get(array) || !walkArray(array, 1))
            return std::nullopt;
        kind = JsonKind::array;
        break;
    }
    case od::json_type::string: {
        std::string_view value;
        if (document.get_string().get(value))
            return std::nullopt;
        kind = JsonKind::string;
        break;
    }
    default: {
        // A scalar's token runs to the next one, so it reaches the end only when it is the last.
        std::string_view token;
        if (document.raw_json_token().get(token) || token.data() + token.size() != text.data() + text.size())
            return std::nullopt;
        return scalarKind(type, withoutTrailingSpace(token));
    }
    }
    // Nothing may follow the root value.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        return std::nullopt;
    return kind;
}

// `ending` are the fields this value is; `node` holds those whose path continues into it.
bool JsonLineScanner::Parser::walkValue(od::value& value, std::size_t depth, std::uint64_t ending,
                                        std::size_t node)
{
    od::json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case od::json_type::object: {
        od::object object;
        if (value.get_object().get(object) || !walkObject(object, depth + 1, node))
            return false;
        record(ending, JsonKind::object);
        return true;
    }
    case od::json_type::array: {
        od::array array;
        if (value.get_array().get(array))
            return false;
        if (const std::uint64_t parts = ending & m_partFields;
            parts != 0 ? !walkParts(array, depth + 1, parts) : !walkArray(array, depth + 1))
            return false;
        record(ending, JsonKind::array);
        return true;
    }
    case od::json_type::string: {
        std::string_view text;
        if (!stringOf(value, text))
            return false;
        record(ending, JsonKind::string, text);
        return true;
    }
    default:
        break;
    }
    // Scalars are judged from their token; the enclosing walk then steps over them.
    const std::string_view token = withoutTrailingSpace(value.raw_json_token());
    if (type == od::json_type::number && isPlainInteger(token)) {
        record(ending, JsonKind::number, token, false, true);
        return true;
    }
    const auto kind = scalarKind(type, token);
    if (!kind)
        return false;
    record(ending, *kind, token, token == "true");
    return true;
}

// `node` holds the fields whose path leads into this object, or is none.
bool JsonLineScanner::Parser::walkObject(od::object& object, std::size_t depth, std::size_t node)
{
    if (depth > JsonLimits::depth)
        return false;
    for (auto member : object) {
        if (member.error())
            return false;
        od::field& field = member.value_unsafe();
        od::value& value = field.value();
        std::string_view key;
        if (!keyOf(field, key))
            return false;
        const Edge* matched = nullptr;
        if (node != none) {
            for (const Edge& edge : m_nodes[node].edges) {
                if (sameText(edge.key, key)) {
                    matched = &edge;
                    break;
                }
            }
        }
        if (!matched) {
            if (!walkValue(value, depth, 0, none))
                return false;
            continue;
        }
        // A repeated key replaces the whole earlier value, as in parseJson's document.
        forget(m_recorded & (matched->ending | matched->below));
        if (!walkValue(value, depth, matched->ending, matched->node))
            return false;
    }
    return true;
}

bool JsonLineScanner::Parser::keyOf(od::field& field, std::string_view& key) const
{
    // The key's closing quote is the last one before the colon before its value: only
    // whitespace lies between them. A key without escapes is its own text; only the others
    // need unescaping.
    const char* const keyBegin = field.key().raw();
    const char* keyEnd = field.value().raw_json_token().data() - 1;
    if (keyEnd[0] == ':' && keyEnd[-1] == '"')
        --keyEnd; // the usual `"key":value`
    else
        while (isSpace(*keyEnd) || *keyEnd == ':')
            --keyEnd;
    key = std::string_view(keyBegin, static_cast<std::size_t>(keyEnd - keyBegin));
    return !escaped(key) || !field.unescaped_key().get(key);
}

bool JsonLineScanner::Parser::stringOf(od::value& value, std::string_view& text) const
{
    // A string without escapes is its own text (stage 1 checked its bytes). It is still
    // stepped over as read: one left unread, followed by a colon, would be skipped as a key.
    text = withoutTrailingSpace(value.raw_json_token());
    if (text.size() >= 2 && text.back() == '"' && !escaped(text)) {
        od::raw_json_string raw;
        if (value.get_raw_json_string().get(raw))
            return false;
        text = text.substr(1, text.size() - 2);
        return true;
    }
    return !value.get_string().get(text);
}

// Each element is walked as any value would be; an object's "type" and "text" are also read,
// the last of repeated keys winning, so the parts cost one pass over the array.
bool JsonLineScanner::Parser::walkParts(od::array& array, std::size_t depth, std::uint64_t fields)
{
    if (depth > JsonLimits::depth)
        return false;
    std::vector<std::string_view>& texts = m_partTexts;
    texts.clear();
    for (auto element : array) {
        if (element.error())
            return false;
        od::value& value = element.value_unsafe();
        od::json_type type;
        if (value.type().get(type))
            return false;
        if (type != od::json_type::object) {
            if (!walkValue(value, depth, 0, none))
                return false;
            continue;
        }
        od::object object;
        if (value.get_object().get(object) || depth + 1 > JsonLimits::depth)
            return false;
        std::optional<std::string_view> partType;
        std::optional<std::string_view> partText;
        for (auto member : object) {
            if (member.error())
                return false;
            od::field& field = member.value_unsafe();
            std::string_view key;
            if (!keyOf(field, key))
                return false;
            std::optional<std::string_view>* const read = key == "type"   ? &partType
                                                          : key == "text" ? &partText
                                                                          : nullptr;
            od::json_type memberType;
            if (read && !field.value().type().get(memberType) && memberType == od::json_type::string) {
                std::string_view text;
                if (!stringOf(field.value(), text))
                    return false;
                *read = text;
                continue;
            }
            if (read)
                read->reset();
            if (!walkValue(field.value(), depth + 1, 0, none))
                return false;
        }
        if (partType == "text" && partText)
            texts.push_back(*partText);
    }
    for (std::uint64_t each = fields; each != 0; each &= each - 1)
        m_parts[static_cast<std::size_t>(std::countr_zero(each))].assign(texts.begin(), texts.end());
    return true;
}

bool JsonLineScanner::Parser::walkArray(od::array& array, std::size_t depth)
{
    if (depth > JsonLimits::depth)
        return false;
    for (auto element : array) {
        if (element.error() || !walkValue(element.value_unsafe(), depth, 0, none))
            return false;
    }
    return true;
}

void JsonLineScanner::Parser::store(std::uint64_t fields, JsonKind kind, std::string_view text, bool boolean,
                                    bool plain)
{
    m_recorded |= fields;
    for (; fields != 0; fields &= fields - 1) {
        Slot& slot = m_slots[static_cast<std::size_t>(std::countr_zero(fields))];
        slot.kind = kind;
        slot.text = text;
        slot.boolean = boolean;
        slot.plain = plain;
    }
}

JsonLineScanner::JsonLineScanner(std::vector<JsonFieldPath> fields)
    : m_parser(std::make_unique<Parser>(std::move(fields)))
{}

JsonLineScanner::~JsonLineScanner() = default;

void JsonLineScanner::collectTextParts(std::size_t field)
{
    m_parser->collectTextParts(field);
}

const std::vector<std::string_view>& JsonLineScanner::textParts(std::size_t field) const
{
    return m_parser->textParts(field);
}
JsonLineScanner::JsonLineScanner(JsonLineScanner&&) noexcept = default;
JsonLineScanner& JsonLineScanner::operator=(JsonLineScanner&&) noexcept = default;

std::optional<JsonKind> JsonLineScanner::scan(std::string_view text, std::size_t readable)
{
    return m_parser->scan(text, readable);
}

std::optional<JsonKind> JsonLineScanner::kind(std::size_t field) const
{
    return m_parser->slot(field).kind;
}

std::optional<std::string_view> JsonLineScanner::string(std::size_t field) const
{
    const auto& slot = m_parser->slot(field);
    return slot.kind == JsonKind::string ? std::optional(slot.text) : std::nullopt;
}

std::optional<double> JsonLineScanner::number(std::size_t field) const
{
    const auto& slot = m_parser->slot(field);
    if (slot.kind != JsonKind::number)
        return std::nullopt;
    if (slot.plain)
        return static_cast<double>(plainValue(slot.text));
    return jsonNumberValue(slot.text);
}

std::optional<std::int64_t> JsonLineScanner::integer(std::size_t field) const
{
    const std::int64_t value = integerOr(field, -1);
    return value >= 0 ? std::optional(value) : std::nullopt;
}

std::int64_t JsonLineScanner::integerOr(std::size_t field, std::int64_t otherwise) const
{
    const auto& slot = m_parser->slot(field);
    if (slot.kind != JsonKind::number || !slot.plain)
        return otherwise;
    return plainValue(slot.text);
}

std::optional<std::string_view> JsonLineScanner::numberText(std::size_t field) const
{
    const auto& slot = m_parser->slot(field);
    return slot.kind == JsonKind::number ? std::optional(slot.text) : std::nullopt;
}

std::optional<bool> JsonLineScanner::boolean(std::size_t field) const
{
    const auto& slot = m_parser->slot(field);
    return slot.kind == JsonKind::boolean ? std::optional(slot.boolean) : std::nullopt;
}

} // namespace ferrolune
