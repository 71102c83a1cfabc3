#include "core/json/JsonKeep.h"

#include "core/json/JsonDecodeError.h"
#include "core/json/JsonLimits.h"

#include <algorithm>

namespace ferrolune {

namespace {

// Builds the document parseJson would, placing only the values `keep` asks for; the values
// left out are read and checked by the library's parser and dropped at once.
class KeepingBuilder
{
public:
    KeepingBuilder(Json& root, const JsonKeep& keep) : m_root(root), m_rootKeep(keep) {}

    bool null() { return scalar(Json()); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        // A number held as text keeps the text it was read as.
        if (m_textDepth > 0 || (m_skipped == 0 && placesText())) {
            const Json number = jsonNumberFromText(text);
            return scalar(number);
        }
        return scalar(parsedJsonNumber(value, text));
    }
    // The lexer clears its buffer before the next token, so the text can be taken.
    bool string(Json::string_t& value) { return scalar(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return scalar(Json(value)); }
    bool start_object(std::size_t) { return enter(Json::object()); }
    bool start_array(std::size_t) { return enter(Json::array()); }
    bool end_object() { return leave('}'); }
    bool end_array() { return leave(']'); }
    bool key(Json::string_t& value)
    {
        if (m_textDepth > 0) {
            separate();
            m_text += Json(std::move(value)).dump(-1, ' ', false, Json::error_handler_t::strict);
            m_text += ':';
            return true;
        }
        if (m_skipped > 0)
            return true;
        Frame& frame = m_frames.back();
        frame.memberKeep = frame.keep->find(value);
        frame.memberAsText = !frame.memberKeep && frame.keep->keepsOthersAsText();
        if (frame.memberKeep || frame.memberAsText)
            frame.member = &(*frame.value)[value];
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Frame
    {
        Json* value;
        const JsonKeep* keep;
        // Whether this value is an element its array's filter judges once complete.
        bool streamed = false;
        // In an object, where the value after the last key goes and how it is kept.
        Json* member = nullptr;
        const JsonKeep* memberKeep = nullptr;
        // Whether that value is kept as its compact text.
        bool memberAsText = false;
    };
    struct Place
    {
        Json* slot = nullptr; // null when the value is left out
        const JsonKeep* keep = nullptr;
        bool streamed = false;
        bool asText = false;
    };

    // Where the next value goes.
    Place next()
    {
        if (m_skipped > 0)
            return {};
        if (m_frames.empty())
            return {&m_root, &m_rootKeep};
        Frame& frame = m_frames.back();
        if (frame.value->is_object()) {
            if (std::exchange(frame.memberAsText, false))
                return {std::exchange(frame.member, nullptr), nullptr, false, true};
            if (!frame.memberKeep)
                return {};
            return {std::exchange(frame.member, nullptr), std::exchange(frame.memberKeep, nullptr)};
        }
        const JsonKeep* element = frame.keep->elementKeep();
        if (!element)
            return {};
        frame.value->push_back(Json());
        return {&frame.value->back(), element, frame.keep->filter() != nullptr};
    }

    // Whether the next value is a member kept as text.
    bool placesText() const
    {
        return !m_frames.empty() && m_frames.back().value->is_object() && m_frames.back().memberAsText;
    }

    // The comma before a member or element of a value being written as text.
    void separate()
    {
        const char last = m_text.back();
        if (last != '{' && last != '[' && last != ':')
            m_text += ',';
    }

    void writeText(const Json& value)
    {
        if (const auto number = jsonNumberText(value))
            m_text += *number;
        else
            m_text += value.dump(-1, ' ', false, Json::error_handler_t::strict);
    }

    bool scalar(Json value)
    {
        if (m_textDepth > 0) {
            separate();
            writeText(value);
            return true;
        }
        const Place place = next();
        if (!place.slot)
            return true;
        if (place.asText) {
            writeText(value);
            *place.slot = jsonFromCompactText(std::exchange(m_text, {}));
            return true;
        }
        *place.slot = std::move(value);
        if (place.streamed)
            handOver();
        return true;
    }

    bool enter(Json empty)
    {
        if (m_frames.size() + m_skipped + m_textDepth >= JsonLimits::depth)
            return false;
        if (m_textDepth > 0) {
            separate();
            m_text += empty.is_object() ? '{' : '[';
            ++m_textDepth;
            return true;
        }
        const Place place = next();
        if (place.asText) {
            m_textSlot = place.slot;
            m_text = empty.is_object() ? "{" : "[";
            m_textDepth = 1;
            return true;
        }
        if (!place.slot) {
            ++m_skipped;
            return true;
        }
        *place.slot = std::move(empty);
        if (place.slot->is_array() && place.keep->filter())
            place.keep->filter()->begin();
        m_frames.push_back(Frame{place.slot, place.keep, place.streamed});
        return true;
    }

    bool leave(char close)
    {
        if (m_textDepth > 0) {
            m_text += close;
            if (--m_textDepth == 0)
                *std::exchange(m_textSlot, nullptr) = jsonFromCompactText(std::exchange(m_text, {}));
            return true;
        }
        if (m_skipped > 0) {
            --m_skipped;
            return true;
        }
        const bool streamed = m_frames.back().streamed;
        m_frames.pop_back();
        if (streamed)
            handOver();
        return true;
    }

    // Judges the complete last element of the innermost array.
    void handOver()
    {
        Frame& array = m_frames.back();
        if (!array.keep->filter()->keeps(array.value->back()))
            array.value->erase(array.value->end() - 1);
    }

    Json& m_root;
    const JsonKeep& m_rootKeep;
    std::vector<Frame> m_frames;
    // How deep the walk is inside a value left out.
    std::size_t m_skipped = 0;
    // The compact text of the member being kept as text, how deep the walk is inside it, and
    // where it goes.
    std::string m_text;
    std::size_t m_textDepth = 0;
    Json* m_textSlot = nullptr;
};

} // namespace

JsonKeep& JsonKeep::member(std::string key)
{
    return member(std::move(key), JsonKeep());
}

JsonKeep& JsonKeep::member(std::string key, JsonKeep keep)
{
    const auto found = std::find_if(m_members.begin(), m_members.end(),
                                    [&key](const auto& entry) { return entry.first == key; });
    if (found != m_members.end())
        found->second = std::move(keep);
    else
        m_members.emplace_back(std::move(key), std::move(keep));
    return *this;
}

JsonKeep& JsonKeep::othersAsText()
{
    m_othersAsText = true;
    return *this;
}

JsonKeep JsonKeep::all()
{
    JsonKeep keep;
    keep.m_all = true;
    return keep;
}

JsonKeep& JsonKeep::elements(JsonKeep keep)
{
    m_elements = std::make_shared<const JsonKeep>(std::move(keep));
    m_filter.reset();
    return *this;
}

JsonKeep& JsonKeep::elementsUntilRefused(JsonKeep keep, std::function<bool(const Json&)> valid,
                                         std::size_t validCap)
{
    // One count per array being read: arrays of one place never nest in each other.
    struct Count
    {
        std::size_t valid = 0;
        bool refused = false;
    };
    auto count = std::make_shared<Count>();
    m_elements = std::make_shared<const JsonKeep>(std::move(keep));
    m_filter = std::make_shared<const Filter>(
        Filter{[count] { *count = {}; },
               [count, valid = std::move(valid), validCap](const Json& element) {
                   if (count->refused)
                       return false;
                   if (!valid(element))
                       return count->refused = true;
                   return count->valid < validCap && ++count->valid > 0;
               }});
    return *this;
}

JsonKeep& JsonKeep::elementsFolded(JsonKeep keep, std::function<void()> begin,
                                   std::function<void(const Json&)> fold)
{
    m_elements = std::make_shared<const JsonKeep>(std::move(keep));
    m_filter = std::make_shared<const Filter>(
        Filter{std::move(begin), [fold = std::move(fold)](const Json& element) {
                   fold(element);
                   return false;
               }});
    return *this;
}

const JsonKeep* JsonKeep::find(std::string_view key) const
{
    if (m_all)
        return this;
    for (const auto& [name, keep] : m_members) {
        if (name == key)
            return &keep;
    }
    return nullptr;
}

Json JsonKeep::parse(std::string_view text) const
{
    Json root;
    KeepingBuilder builder(root, *this);
    if (!runJsonSax(text, builder))
        throw JsonDecodeError(JsonDecodeError::Kind::malformed);
    return root;
}

} // namespace ferrolune
