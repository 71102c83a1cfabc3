/*
 * Converts single JSON values to and from bool, text, double, integers and Decimal. The decoders
 * throw wrongType or invalidValue without a path, and the field and list templates that call them
 * add the keys and indices. A number can arrive as the library's own number or as exact text from
 * jsonNumberText, so each numeric decoder handles both. Whole numbers are taken straight from the
 * library's integers where possible and otherwise pass through Decimal.
 */
#include "core/json/JsonCoding.h"

#include "core/json/Utf8Text.h"

#include <charconv>
#include <cmath>

namespace ferrolune {

namespace {

[[noreturn]] void failType()
{
    throw JsonDecodeError(JsonDecodeError::Kind::wrongType);
}

} // namespace

void requireJsonObject(const Json& value)
{
    if (!value.is_object())
        failType();
}

// The result points into `object`, so it is valid only while that value lives unchanged. A value
// that is not an object also gives null, since find then returns end().
const Json* jsonMember(const Json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool JsonCoding<bool>::decode(const Json& value)
{
    if (!value.is_boolean())
        failType();
    return value.get<bool>();
}

QString JsonCoding<QString>::decode(const Json& value)
{
    if (!value.is_string())
        failType();
    return decodeUtf8(std::string_view(value.get_ref<const std::string&>()));
}

Json JsonCoding<QString>::encode(const QString& value)
{
    return value.toStdString();
}

double JsonCoding<double>::decode(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    const auto text = jsonNumberText(value);
    if (!text)
        failType();
    // from_chars, not strtod: the C locale of a Qt program follows the user's.
    double result = 0;
    // An out-of-range result leaves `result` unset, so the zero is chosen by sign: -1e-400 reads
    // as -0.0.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), result);
    // The parser refuses numbers too large for a double, so out of range means too small.
    if (error == std::errc::result_out_of_range)
        return text->front() == '-' ? -0.0 : 0.0;
    if (error != std::errc() || end != text->data() + text->size())
        throw JsonDecodeError(JsonDecodeError::Kind::invalidValue);
    return result;
}

Json JsonCoding<double>::encode(double value)
{
    if (!std::isfinite(value))
        throw JsonEncodeError(JsonEncodeError::Kind::nonFiniteNumber);
    return value;
}

namespace {

// A whole number read from the value's exact text or double; invalidValue when
// it has a fraction or lies outside I.
template <typename I> I wholeNumber(const Json& value)
{
    std::optional<Decimal> decimal;
    if (const auto text = jsonNumberText(value))
        decimal = Decimal::fromText(*text);
    else
        decimal = Decimal::fromDouble(JsonCoding<double>::decode(value));
    const std::string plain = decimal ? decimal->text() : std::string();
    I result{};
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
    // from_chars stops at the first character that cannot belong to the integer, so 5.5 leaves
    // ".5" unread and fails. A minus sign fails for an unsigned I.
    if (plain.empty() || error != std::errc() || end != plain.data() + plain.size())
        throw JsonDecodeError(JsonDecodeError::Kind::invalidValue);
    return result;
}

} // namespace

std::int64_t decodeSignedWholeNumber(const Json& value)
{
    // Must come first: is_number_integer is true for unsigned values too, and reading
    // 9223372036854775808 as signed would turn it negative.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw JsonDecodeError(JsonDecodeError::Kind::invalidValue);
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return wholeNumber<std::int64_t>(value);
}

std::uint64_t decodeUnsignedWholeNumber(const Json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    // Values built in code from a signed integer arrive here even when positive. The sign is
    // tested before the cast, which would turn -1 into 18446744073709551615.
    if (value.is_number_integer()) {
        if (value.get<std::int64_t>() < 0)
            throw JsonDecodeError(JsonDecodeError::Kind::invalidValue);
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return wholeNumber<std::uint64_t>(value);
}

Decimal JsonCoding<Decimal>::decode(const Json& value)
{
    std::optional<Decimal> result;
    if (const auto text = jsonNumberText(value))
        result = Decimal::fromText(*text);
    else if (value.is_number_unsigned())
        result = Decimal::fromText(std::to_string(value.get<std::uint64_t>()));
    else if (value.is_number_integer())
        result = Decimal::fromInteger(value.get<std::int64_t>());
    else if (value.is_number_float())
        // parseJson keeps a double only when its shortest text is the number's value.
        result = Decimal::fromDouble(value.get<double>());
    else
        failType();
    if (!result)
        throw JsonDecodeError(JsonDecodeError::Kind::invalidValue);
    return *result;
}

Json JsonCoding<Decimal>::encode(const Decimal& value)
{
    const std::string text = value.text();
    // The simplest exact form wins: 5 becomes an integer, 0.1 a double, and
    // 0.12345678901234567890123 stays text because no double gives back all its digits.
    std::int64_t whole = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (error == std::errc() && end == text.data() + text.size())
        return whole;
    const double approximation = value.toDouble();
    // An empty result from fromDouble compares unequal, so such a value also falls through to
    // text.
    if (Decimal::fromDouble(approximation) == value)
        return approximation;
    return jsonNumberFromText(text);
}

} // namespace ferrolune
