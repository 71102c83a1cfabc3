#pragma once

#include "core/json/JsonCoding.h"

#include <optional>
#include <string_view>
#include <type_traits>

// Records coded from one list of their fields. A record lists its JSON fields once:
//
//     template <typename Fields, typename Self>
//     static void jsonFields(Fields& field, Self& self)
//     {
//         field("id", self.id);
//         field("nextStep", self.nextStep); // std::optional: an optional field
//     }
//
// and JsonCoding reads and writes it by that list, in that order: a std::optional
// member is an optional field, every other member a required one. A member left
// out of the list is neither written nor read.
namespace ferrolune {

template <typename T> inline constexpr bool isOptional = false;
template <typename T> inline constexpr bool isOptional<std::optional<T>> = true;

class JsonFieldReader
{
public:
    explicit JsonFieldReader(const Json& object) : m_object(object) { requireJsonObject(object); }

    template <typename V> void operator()(std::string_view key, V& field) const
    {
        if constexpr (isOptional<V>)
            field = optionalField<typename V::value_type>(m_object, key);
        else
            field = requiredField<V>(m_object, key);
    }

private:
    const Json& m_object;
};

class JsonFieldWriter
{
public:
    explicit JsonFieldWriter(Json& object) : m_object(object) {}

    template <typename V> void operator()(std::string_view key, const V& field)
    {
        if constexpr (isOptional<V>)
            writeOptionalField(m_object, key, field);
        else
            writeField(m_object, key, field);
    }

private:
    Json& m_object;
};

template <typename T>
concept JsonRecord = std::is_default_constructible_v<T> && requires(JsonFieldReader& reader, T& record)
{
    T::jsonFields(reader, record);
};

template <JsonRecord T> struct JsonCoding<T>
{
    static T decode(const Json& value)
    {
        JsonFieldReader reader(value);
        T record{};
        T::jsonFields(reader, record);
        return record;
    }

    static Json encode(const T& record)
    {
        Json object = Json::object();
        JsonFieldWriter writer(object);
        T::jsonFields(writer, record);
        return object;
    }
};

} // namespace ferrolune
