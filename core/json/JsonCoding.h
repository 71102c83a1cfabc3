#pragma once

#include "core/json/Decimal.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonEncodeError.h"
#include "core/json/JsonText.h"

#include <QList>
#include <QString>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

// How every record of the project is read from and written to JSON:
// - keys are the field names;
// - an optional field is written only when it holds a value, and reads as
//   absent when its key is missing or null;
// - a required key that is missing, null or of the wrong JSON type fails the
//   record, and with it every list and document that holds it;
// - enumerations are their case names, matched exactly (JsonEnum.h);
// - unknown keys are ignored; nothing is defaulted or clamped;
// - dates (Instant) are JSON numbers of seconds since 2001-01-01 UTC.
// A record lists its fields once and is coded from that list (JsonRecord.h); a
// type with another JSON form specializes JsonCoding<T> with
// `static T decode(const Json&)` and `static Json encode(const T&)`, built from
// the field helpers below. Documents are read with parseJson and written with
// dumpJson (JsonText.h).
namespace ferrolune {

template <typename T> struct JsonCoding;

template <typename T> T decodeJson(const Json& value)
{
    return JsonCoding<T>::decode(value);
}

template <typename T> Json encodeJson(const T& value)
{
    return JsonCoding<T>::encode(value);
}

// Parses a whole document and decodes its top-level value.
template <typename T> T decodeJsonText(std::string_view text)
{
    return decodeJson<T>(parseJson(text));
}

// Throws wrongType unless `value` is a JSON object.
void requireJsonObject(const Json& value);

// The value at `key`, or nothing when the key is missing or null.
const Json* jsonMember(const Json& object, std::string_view key);

template <typename T> T requiredField(const Json& object, std::string_view key)
{
    requireJsonObject(object);
    const Json* member = jsonMember(object, key);
    if (!member)
        throw JsonDecodeError(object.contains(key) ? JsonDecodeError::Kind::wrongType
                                                   : JsonDecodeError::Kind::missingKey,
                              std::string(key));
    try {
        return decodeJson<T>(*member);
    } catch (const JsonDecodeError& error) {
        throw error.within(key);
    }
}

template <typename T> std::optional<T> optionalField(const Json& object, std::string_view key)
{
    requireJsonObject(object);
    const Json* member = jsonMember(object, key);
    if (!member)
        return std::nullopt;
    try {
        return decodeJson<T>(*member);
    } catch (const JsonDecodeError& error) {
        throw error.within(key);
    }
}

template <typename T> void writeField(Json& object, std::string_view key, const T& value)
{
    object[std::string(key)] = encodeJson<T>(value);
}

template <typename T>
void writeOptionalField(Json& object, std::string_view key, const std::optional<T>& value)
{
    if (value)
        writeField(object, key, *value);
}

template <> struct JsonCoding<bool>
{
    static bool decode(const Json& value);
    static Json encode(bool value) { return value; }
};

template <> struct JsonCoding<QString>
{
    static QString decode(const Json& value);
    static Json encode(const QString& value);
};

// Any JSON number; also the date form (Instant). NaN and infinities throw JsonEncodeError.
template <> struct JsonCoding<double>
{
    static double decode(const Json& value);
    static Json encode(double value);
};

// The whole value of a JSON number (5 and 5.0 read as 5; 5.5 fails); invalidValue out of range.
std::int64_t decodeSignedWholeNumber(const Json& value);
std::uint64_t decodeUnsignedWholeNumber(const Json& value);

// Every integer type, read as a whole JSON number that the type can hold.
template <std::integral I>
requires(!std::same_as<I, bool>) struct JsonCoding<I>
{
    static I decode(const Json& value)
    {
        if constexpr (std::is_unsigned_v<I>) {
            const std::uint64_t number = decodeUnsignedWholeNumber(value);
            if (!std::in_range<I>(number))
                throw JsonDecodeError(JsonDecodeError::Kind::invalidValue);
            return static_cast<I>(number);
        } else {
            const std::int64_t number = decodeSignedWholeNumber(value);
            if (!std::in_range<I>(number))
                throw JsonDecodeError(JsonDecodeError::Kind::invalidValue);
            return static_cast<I>(number);
        }
    }

    static Json encode(I value) { return value; }
};

// A JSON number, taken from its text exactly.
template <> struct JsonCoding<Decimal>
{
    static Decimal decode(const Json& value);
    static Json encode(const Decimal& value);
};

template <typename T> struct JsonCoding<QList<T>>
{
    static QList<T> decode(const Json& value)
    {
        if (!value.is_array())
            throw JsonDecodeError(JsonDecodeError::Kind::wrongType);
        QList<T> result;
        result.reserve(static_cast<qsizetype>(value.size()));
        std::size_t index = 0;
        try {
            for (; index < value.size(); ++index)
                result.append(decodeJson<T>(value[index]));
        } catch (const JsonDecodeError& error) {
            throw error.within(index);
        }
        return result;
    }

    static Json encode(const QList<T>& values)
    {
        Json result = Json::array();
        for (const T& value : values)
            result.push_back(encodeJson<T>(value));
        return result;
    }
};

} // namespace ferrolune
