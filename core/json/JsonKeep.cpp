#include "core/json/JsonKeep.h"

#include "core/json/JsonDecodeError.h"

#include <algorithm>

namespace ferrolune {

namespace {

// parseJson's nesting limit.
constexpr std::size_t maximumDepth = 512;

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
        return scalar(parsedJsonNumber(value, text));
    }
    // The lexer clears its buffer before the next token, so the text can be taken.
    bool string(Json::string_t& value) { return scalar(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return scalar(Json(value)); }
    bool start_object(std::size_t) { return enter(Json::object()); }
    bool start_array(std::size_t) { return enter(Json::array()); }
    bool end_object() { return leave(); }
    bool end_array() { return leave(); }
    bool key(Json::string_t& value)
    {
        if (m_skipped > 0)
            return true;
        Frame& frame = m_frames.back();
        frame.memberKeep = frame.keep->find(value);
        if (frame.memberKeep)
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
    };
    struct Place
    {
        Json* slot = nullptr; // null when the value is left out
        const JsonKeep* keep = nullptr;
        bool streamed = false;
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

    bool scalar(Json value)
    {
        const Place place = next();
        if (!place.slot)
            return true;
        *place.slot = std::move(value);
        if (place.streamed)
            handOver();
        return true;
    }

    bool enter(Json empty)
    {
        if (m_frames.size() + m_skipped >= maximumDepth)
            return false;
        const Place place = next();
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

    bool leave()
    {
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
