/*
 * Writes a set of file states as one JSON text and reads such a text back, telling malformed
 * content apart from content it declines to use. One templated encoder serves three outputs: a
 * byte counter, a string and a buffer that hands pieces to a sink. Decoding pulls pieces through
 * an iterator into the library's event parser, whose callbacks build one file state at a time and
 * drop it once converted. A fault in a state or event is noted without ending the parse, and a
 * text that parses is judged as a whole at the end. Member names and the version must agree in
 * both directions.
 */
#include "core/usage/TokenHistoryCache.h"

#include "core/json/Decimal.h"
#include "core/json/JsonText.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>

namespace ferrolune {

namespace {

using Refusal = TokenHistoryCache::Refusal;

// Thrown inside the decoder only.
struct Undecodable
{};
// Thrown for a value of the right shape that breaks a rule, such as a backfill beyond the end;
// Undecodable stands for a missing member or a wrong type. The two reach the caller as different
// refusals.
struct Refused
{};

// Counts the bytes an encoding would take, so that the text is allocated once: growing it by
// doubling would hold the old and the new buffer of a cache of tens of megabytes at once.
struct Measure
{
    std::size_t size = 0;

    // Takes the same kinds of additions as std::string and Pieces, so the size comes from the very
    // template that writes the text.
    Measure& operator+=(std::string_view text)
    {
        size += text.size();
        return *this;
    }
    Measure& operator+=(char)
    {
        ++size;
        return *this;
    }
    void append(const char* first, const char* last) { size += static_cast<std::size_t>(last - first); }
};

// Collects the text in pieces and hands each on once it is large enough to be worth a write.
class Pieces final
{
public:
    // Keeps only a reference to the sink, which must outlive this object. No destructor hands on
    // the rest: without a call of finish() after the last addition the tail is lost.
    explicit Pieces(const std::function<void(std::string_view)>& sink) : m_sink(sink)
    {
        // The extra room takes the addition that crosses the limit: the buffer need not grow for
        // one of up to 4096 bytes.
        m_buffer.reserve(pieceSize + 4096);
    }

    Pieces& operator+=(std::string_view text)
    {
        m_buffer += text;
        handOnFull();
        return *this;
    }
    Pieces& operator+=(char c)
    {
        m_buffer += c;
        handOnFull();
        return *this;
    }
    void append(const char* first, const char* last) { *this += std::string_view(first, last); }
    // The view points into the buffer, which is cleared right after, so a sink that keeps the text
    // has to copy it.
    void finish()
    {
        if (!m_buffer.empty())
            m_sink(m_buffer);
        m_buffer.clear();
    }

private:
    static constexpr std::size_t pieceSize = 65'536;

    // Runs after the addition, so no single addition is split and a piece may exceed the limit:
    // 65,530 bytes held plus 10 more go out as one piece of 65,540.
    void handOnFull()
    {
        if (m_buffer.size() >= pieceSize)
            finish();
    }

    const std::function<void(std::string_view)>& m_sink;
    std::string m_buffer;
};

// Looks through the whole text before writing anything. Plain text is copied between quotes; the
// first character that needs escaping sends all of it through the library, which adds its own
// quotes: a"b becomes the six characters "a\"b".
template <typename Out> void appendString(Out& out, const std::string& text)
{
    for (const char c : text) {
        // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed,
        // compare below 0x20 and send ordinary text the slow way.
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
        }
    }
    out += '"';
    out += text;
    out += '"';
}

template <typename Out, typename Number> void appendNumber(Out& out, Number value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc() ? end : buffer);
}

// The key arrives ready to write, with its comma, quotes and colon.
template <typename Out> void appendCounts(Out& out, const char* key, const TokenCounts& counts)
{
    out += key;
    out += "{\"input\":";
    appendNumber(out, counts.input);
    out += ",\"output\":";
    appendNumber(out, counts.output);
    out += ",\"cached\":";
    appendNumber(out, counts.cached);
    out += '}';
}

// A response or last counts that are absent are left out, which event() reads as none. It refuses
// an event that carries both.
template <typename Out> void appendEvent(Out& out, const TokenEvent& event)
{
    out += "{\"offset\":";
    appendNumber(out, event.offset);
    out += ",\"date\":";
    appendNumber(out, event.date);
    if (event.response()) {
        out += ",\"response\":";
        appendString(out, event.response().text());
    }
    appendCounts(out, ",\"counts\":", event.counts);
    appendCounts(out, ",\"cumulative\":", event.cumulative);
    if (const std::optional<TokenCounts> last = event.last())
        appendCounts(out, ",\"last\":", *last);
    out += '}';
}

// Every name here except "parent" and "created" is required by state(), so renaming one makes
// caches already written undecodable.
template <typename Out> void appendState(Out& out, const TokenFileState& state)
{
    out += "{\"inode\":";
    appendNumber(out, state.inode);
    out += ",\"device\":";
    appendNumber(out, state.device);
    out += ",\"end\":";
    appendNumber(out, state.end);
    out += ",\"backfill\":";
    appendNumber(out, state.backfill);
    out += ",\"mtime\":";
    appendNumber(out, state.mtime);
    out += ",\"anchor\":";
    appendString(out, state.anchor);
    out += state.complete ? ",\"complete\":true" : ",\"complete\":false";
    out += state.damaged ? ",\"damaged\":true" : ",\"damaged\":false";
    out += ",\"thread\":";
    appendString(out, state.thread);
    if (state.parent) {
        out += ",\"parent\":";
        appendString(out, *state.parent);
    }
    if (state.created) {
        out += ",\"created\":";
        appendNumber(out, *state.created);
    }
    out += state.identityVerified ? ",\"identityVerified\":true" : ",\"identityVerified\":false";
    out += ",\"events\":[";
    for (std::size_t index = 0; index < state.events.size(); ++index) {
        if (index > 0)
            out += ',';
        appendEvent(out, state.events[index]);
    }
    out += "]}";
}

const Json& member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw Undecodable();
    return *found;
}

// A null value counts as absent. The pointer leads into the object itself, so it lasts no longer
// than that member.
const Json* optionalMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// The library's parser stores a non-negative literal as unsigned and a negative one as signed, so
// both are read: -5 takes the first branch, 5 the second. 9223372036854775808, one above
// INT64_MAX, is undecodable, and so is 5.0.
std::int64_t integer(const Json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT64_MAX)
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    throw Undecodable();
}

std::uint64_t unsignedInteger(const Json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    throw Undecodable();
}

double number(const Json& value)
{
    if (!value.is_number())
        throw Undecodable();
    return value.get<double>();
}

bool boolean(const Json& value)
{
    if (!value.is_boolean())
        throw Undecodable();
    return value.get<bool>();
}

std::string string(const Json& value)
{
    if (!value.is_string())
        throw Undecodable();
    return value.get<std::string>();
}

// Reads all three members before judging them, so a missing or mistyped one is undecodable and
// only complete counts can be refused.
TokenCounts counts(const Json& value)
{
    if (!value.is_object())
        throw Undecodable();
    const TokenCounts result{integer(member(value, "input")), integer(member(value, "output")),
                             integer(member(value, "cached"))};
    if (!result.isValid())
        throw Refused();
    return result;
}

// An event of the cache, or why it is not trusted; kept in order so that a state's own faults are
// found before those of its events.
using DecodedEvent = std::variant<TokenEvent, Refusal>;

// Checks what an event can tell by itself. Its offset is held against the state's end in state(),
// as the text may give that end after the events.
TokenEvent event(const Json& value)
{
    if (!value.is_object())
        throw Undecodable();
    TokenEvent result;
    result.offset = integer(member(value, "offset"));
    result.date = number(member(value, "date"));
    if (const Json* response = optionalMember(value, "response")) {
        const std::string digest = string(*response);
        if (!TokenResponse::isDigest(digest))
            throw Refused();
        result.setResponse(TokenResponse(digest));
    }
    result.counts = counts(member(value, "counts"));
    result.cumulative = counts(member(value, "cumulative"));
    if (const Json* last = optionalMember(value, "last")) {
        // Decoded ahead of the check, so malformed last counts are undecodable even where a
        // response is present.
        const TokenCounts decoded = counts(*last);
        // Only a count has last counts.
        if (result.response())
            throw Refused();
        result.setLast(decoded);
    }
    return result;
}

// Turns the exception into a value, so that one bad event does not end the parse; state() throws
// it again when its turn comes.
DecodedEvent decodedEvent(const Json& value)
{
    try {
        return event(value);
    } catch (const Undecodable&) {
        return Refusal::undecodable;
    } catch (const Refused&) {
        return Refusal::refused;
    }
}

// The events were moved into `decoded` while the state streamed by, so the "events" array left in
// `value` is empty and only its type is checked.
TokenFileState state(const Json& value, std::vector<DecodedEvent>& decoded)
{
    if (!value.is_object())
        throw Undecodable();
    TokenFileState result;
    result.inode = unsignedInteger(member(value, "inode"));
    result.device = integer(member(value, "device"));
    result.end = integer(member(value, "end"));
    result.backfill = integer(member(value, "backfill"));
    result.mtime = number(member(value, "mtime"));
    result.anchor = string(member(value, "anchor"));
    result.complete = boolean(member(value, "complete"));
    result.damaged = boolean(member(value, "damaged"));
    result.thread = string(member(value, "thread"));
    if (const Json* parent = optionalMember(value, "parent"))
        result.parent = string(*parent);
    if (const Json* created = optionalMember(value, "created"))
        result.created = number(*created);
    result.identityVerified = boolean(member(value, "identityVerified"));
    const Json& events = member(value, "events");
    if (!events.is_array())
        throw Undecodable();
    // With an end of 100, a backfill of 120 is refused here, even if one of the events is
    // undecodable.
    if (result.end < 0 || result.backfill < 0 || result.backfill > result.end)
        throw Refused();
    result.events.reserve(decoded.size());
    for (DecodedEvent& item : decoded) {
        if (const Refusal* refusal = std::get_if<Refusal>(&item)) {
            if (*refusal == Refusal::undecodable)
                throw Undecodable();
            throw Refused();
        }
        const TokenEvent& event = std::get<TokenEvent>(item);
        // The end itself is a valid offset: with an end of 100, offsets 0 to 100 pass, and 101
        // refuses the state.
        if (event.offset < 0 || event.offset > result.end || !std::isfinite(event.date))
            throw Refused();
        result.events.push_back(event);
    }
    return result;
}

// Reads the cache as it streams by: one file state at a time becomes a document, is checked
// and decoded, and is dropped, so reading a large cache never holds the whole of it twice. The
// events of a state are decoded one by one as they end, as a document of them all would take
// many times their size.
class CacheReader final
{
public:
    // NOLINTNEXTLINE(bugprone-exception-escape): its members start empty; nothing allocates here
    CacheReader() = default;
    // m_stack and m_events point into m_current, so a copy would point into the reader it was made
    // from.
    CacheReader(const CacheReader&) = delete;
    CacheReader& operator=(const CacheReader&) = delete;

    bool null() { return value(Json(nullptr)); }
    bool boolean(bool flag) { return value(Json(flag)); }
    bool number_integer(Json::number_integer_t number) { return value(Json(number)); }
    bool number_unsigned(Json::number_unsigned_t number) { return value(Json(number)); }
    bool number_float(Json::number_float_t number, const Json::string_t& text)
    {
        // As parseJson reads it: a number whose text a double does not hold is no number.
        const auto exact = Decimal::fromText(text);
        if (exact && std::isfinite(number) && exact == Decimal::fromDouble(number))
            return value(Json(number));
        // An empty binary value serves as a marker: it fails every type check of the member
        // readers, and as it is not null, an optional member holding it does not pass for absent.
        return value(Json::binary({}));
    }
    bool string(Json::string_t& text) { return value(Json(std::move(text))); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // m_key changes with each member of the document being built, while m_topKey and m_fileKey
    // must last until finish() files the value under them.
    bool key(Json::string_t& name)
    {
        if (!m_stack.empty())
            m_key = std::move(name);
        else if (m_depth == 1)
            m_topKey = std::move(name);
        else
            m_fileKey = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // Hands the states over rather than copying tens of megabytes of them.
    std::variant<TokenFileStates, Refusal> result(const std::string& root)
    {
        // The order decides the answer: shape first, then version, root and limits, and a state's
        // own fault last. A cache of another root is thus refused even if one of its states is
        // undecodable.
        if (!m_version || !m_root || !m_filesSeen || !m_version->is_number_integer() ||
            !m_root->is_string() || !m_filesAreObject)
            return Refusal::undecodable;
        if (m_version->get<std::int64_t>() != 1 || m_root->get<std::string>() != root ||
            m_files.size() > TokenHistoryCache::maximumFiles)
            return Refusal::refused;
        std::size_t events = 0;
        for (const auto& [key, state] : m_files)
            events += state.events.size();
        if (events > TokenHistoryCache::maximumEvents)
            return Refusal::refused;
        if (m_stateRefusal)
            return *m_stateRefusal;
        // Leaves the reader without its states, so result() is good for one call.
        return std::move(m_files);
    }

private:
    static constexpr std::size_t maximumDepth = 64;

    // For {"files":{"a":{"events":[{}]}}} the first two braces only raise m_depth to 1 and 2. The
    // state, its array and the event then go onto m_stack, which holds three containers at its
    // deepest. Returning false ends the parse.
    bool open(Json container)
    {
        if (m_stack.empty() && m_depth == 0) {
            // The top-level object itself; anything else is not a cache.
            if (!container.is_object())
                return false;
            m_depth = 1;
            return true;
        }
        if (m_stack.empty() && m_depth == 1 && m_topKey == "files" && container.is_object()) {
            m_depth = 2;
            m_filesSeen = m_filesAreObject = true;
            m_files.clear();
            return true;
        }
        if (m_stack.size() >= maximumDepth)
            return false;
        // The state's own "events" member; a repeated one replaces the earlier, as in a document.
        const bool events =
            m_stack.size() == 1 && m_stack.front()->is_object() && m_key == "events" && container.is_array();
        m_stack.push_back(&place(std::move(container)));
        if (events) {
            m_events = m_stack.back();
            m_decoded.clear();
        }
        return true;
    }

    // With an empty stack the bracket closes "files" or the whole cache. Otherwise the container
    // is popped first, because takeEvent() expects the events array on top again.
    bool close()
    {
        if (m_stack.empty()) {
            --m_depth;
            return true;
        }
        m_stack.pop_back();
        takeEvent();
        if (m_stack.empty())
            finish();
        return true;
    }

    bool value(Json scalar)
    {
        place(std::move(scalar));
        takeEvent();
        if (m_stack.empty())
            finish();
        return true;
    }

    // An item of the state's "events" array was read whole: decode it and let it go.
    void takeEvent()
    {
        // Two open containers are the state and one of its members. The array test is needed
        // because a repeated "events" holding an object reuses the same slot, so the pointer alone
        // would still match.
        if (m_stack.size() != 2 || m_stack.back() != m_events || !m_events->is_array() || m_events->empty())
            return;
        m_decoded.push_back(decodedEvent(m_events->back()));
        m_events->erase(m_events->end() - 1);
    }

    // Returns where the item now lives, for open() to keep on the stack. Growing an array may move
    // its earlier items, but those are closed by then and no longer on the stack.
    Json& place(Json item)
    {
        if (m_stack.empty()) {
            m_current = std::move(item);
            return m_current;
        }
        Json& container = *m_stack.back();
        if (container.is_array()) {
            container.push_back(std::move(item));
            return container.back();
        }
        Json& slot = container[m_key];
        slot = std::move(item);
        return slot;
    }

    // A whole member value was read at the top level or in "files".
    void finish()
    {
        if (m_depth == 1) {
            if (m_topKey == "version")
                m_version = std::move(m_current);
            else if (m_topKey == "root")
                m_root = std::move(m_current);
            else if (m_topKey == "files") {
                // Only a value other than an object gets here, as open() handles the object;
                // result() then answers undecodable.
                m_filesSeen = true;
                m_filesAreObject = false;
            }
        } else if (m_depth == 2) {
            try {
                // state() runs before the insertion, so a failed state adds nothing to m_files.
                // Reading goes on, and value_or keeps the first refusal.
                m_files.insert_or_assign(m_fileKey, state(m_current, m_decoded));
            } catch (const Undecodable&) {
                m_stateRefusal = m_stateRefusal.value_or(Refusal::undecodable);
            } catch (const Refused&) {
                m_stateRefusal = m_stateRefusal.value_or(Refusal::refused);
            }
        }
        // m_events points into m_current, so both are reset together before the next value.
        m_current = Json();
        m_events = nullptr;
        m_decoded.clear();
    }

    std::size_t m_depth = 0; // containers open outside the documents being built
    // The open containers of the value being built, outermost first; empty between values.
    std::vector<Json*> m_stack;
    Json m_current;
    Json* m_events = nullptr;
    std::vector<DecodedEvent> m_decoded;
    std::string m_key;
    std::string m_topKey;
    std::string m_fileKey;
    std::optional<Json> m_version;
    std::optional<Json> m_root;
    bool m_filesSeen = false;
    bool m_filesAreObject = false;
    TokenFileStates m_files;
    std::optional<Refusal> m_stateRefusal;
};

// The pieces of a text as they arrive.
class TextPieces final
{
public:
    // Keeps a reference only, so the function must outlive this object.
    explicit TextPieces(const std::function<std::string_view()>& next) : m_next(next) {}

    std::string_view fetch()
    {
        const std::string_view piece = m_next();
        // The library's reader takes a NUL byte for the end of its input, so a text with one is
        // refused whole, whatever follows it.
        if (piece.find('\0') != std::string_view::npos)
            m_sawNul = true;
        return piece;
    }
    bool sawNul() const { return m_sawNul; }

private:
    const std::function<std::string_view()>& m_next;
    bool m_sawNul = false;
};

// The characters of a text in pieces, for the library's reader; the next piece is fetched when
// one is used up. The default iterator is the end.
class PieceIterator final
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    PieceIterator() = default;
    explicit PieceIterator(TextPieces& pieces) : m_pieces(&pieces) { fetch(); }

    reference operator*() const { return *m_at; }
    PieceIterator& operator++()
    {
        if (++m_at == m_end)
            fetch();
        return *this;
    }
    // Compares positions alone; both are null at the end, which is the comparison the parser
    // needs.
    friend bool operator==(const PieceIterator& left, const PieceIterator& right)
    {
        return left.m_at == right.m_at;
    }

private:
    // Only pointers are kept, so the bytes of a piece must last until the next one is fetched. An
    // empty piece means the end and must not occur in between.
    void fetch()
    {
        const std::string_view piece = m_pieces->fetch();
        m_at = piece.empty() ? nullptr : piece.data();
        m_end = piece.empty() ? nullptr : piece.data() + piece.size();
    }

    // Shared by all copies of an iterator: a piece fetched through one is gone for the others,
    // hence a single pass.
    TextPieces* m_pieces = nullptr;
    const char* m_at = nullptr;
    const char* m_end = nullptr;
};

// The version written here is the one result() accepts; change both together.
template <typename Out> void encodeInto(Out& out, const std::string& root, const TokenFileStates& files)
{
    out += "{\"version\":1,\"root\":";
    appendString(out, root);
    out += ",\"files\":{";
    bool first = true;
    for (const auto& [key, fileState] : files) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, key);
        out += ':';
        appendState(out, fileState);
    }
    out += "}}";
}

} // namespace

// Encodes twice, first only to count, so that the string is allocated at its full size.
std::string TokenHistoryCache::encode(const std::string& root, const TokenFileStates& files)
{
    std::string out;
    out.reserve(encodedSize(root, files));
    encodeInto(out, root, files);
    return out;
}

std::size_t TokenHistoryCache::encodedSize(const std::string& root, const TokenFileStates& files)
{
    Measure measure;
    encodeInto(measure, root, files);
    return measure.size;
}

void TokenHistoryCache::encode(const std::string& root, const TokenFileStates& files,
                               const std::function<void(std::string_view)>& sink)
{
    Pieces pieces(sink);
    encodeInto(pieces, root, files);
    pieces.finish();
}

std::variant<TokenFileStates, Refusal> TokenHistoryCache::decode(std::string_view text,
                                                                 const std::string& root)
{
    // The first call gives the whole text, each later one an empty view, which ends the input.
    bool given = false;
    return decode([&]() { return std::exchange(given, true) ? std::string_view() : text; }, root);
}

std::variant<TokenFileStates, Refusal>
TokenHistoryCache::decode(const std::function<std::string_view()>& next, const std::string& root)
{
    TextPieces pieces(next);
    CacheReader reader;
    bool parsed = false;
    try {
        parsed = Json::sax_parse(PieceIterator(pieces), PieceIterator(), &reader);
    } catch (const nlohmann::json::exception&) {
        parsed = false;
    }
    // A complete cache followed by a NUL and more bytes parses successfully, so the NUL has to be
    // asked for separately.
    if (!parsed || pieces.sawNul())
        return Refusal::undecodable;
    return reader.result(root);
}

} // namespace ferrolune
