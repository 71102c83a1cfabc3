/*
 * Converts the interface configuration to and from JSON, and to and from the variants a view works
 * with. `fields` visits the members with their keys, and small visitors write, read or inspect
 * each one, so the overloads of `written` and `read` decide how a type looks in the file. The
 * variant functions go through the same JSON: withField encodes, replaces one key and decodes
 * again, which gives a view's value the same type checks as a file's. Decoding checks types only;
 * ranges and permitted choices are left to passesLoadChecks, which a caller has to run separately.
 */
#include "app/store/LuneUIConfiguration.h"

#include "app/store/LuneUISettingRule.h"
#include "core/json/JsonRecord.h"
#include "core/json/JsonText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>

namespace ferrolune {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Reading fails as a whole on the first wrong key; the reader catches this.
struct Unreadable
{};

bool readBool(const Json& value)
{
    if (!value.is_boolean())
        throw Unreadable{};
    return value.get<bool>();
}

// An integer field accepts an exact whole number only: 100 or 100.0, never 100.5.
template <typename Integer> Integer readInteger(const Json& value)
{
    // Must be tested before is_number_integer, which is also true for unsigned values: 2^63 read
    // there as int64 would turn negative. The parser stores whole numbers without a minus sign as
    // unsigned, so this is the usual branch.
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max()))
            throw Unreadable{};
        return static_cast<Integer>(raw);
    }
    if (value.is_number_integer()) {
        const auto raw = value.get<std::int64_t>();
        // For uint32 the minimum is 0, so -1 is refused here. The `raw > 0` guard keeps a valid
        // negative int64 from being cast to a huge unsigned number and refused.
        if (raw < static_cast<std::int64_t>(std::numeric_limits<Integer>::min()) ||
            (raw > 0 && static_cast<std::uint64_t>(raw) >
                            static_cast<std::uint64_t>(std::numeric_limits<Integer>::max())))
            throw Unreadable{};
        return static_cast<Integer>(raw);
    }
    if (value.is_number_float()) {
        const auto raw = value.get<double>();
        // Bounds as doubles: the largest int64 rounds up to 2^63, which must stay outside.
        const double low = static_cast<double>(std::numeric_limits<Integer>::min());
        // `digits` leaves out the sign bit, so this is one past the maximum: 2^32 for uint32, 2^63
        // for int64. With the exclusive comparison, 4294967295.0 fits a uint32 and 4294967296.0
        // does not.
        const double high = std::ldexp(1.0, std::numeric_limits<Integer>::digits);
        if (!std::isfinite(raw) || std::trunc(raw) != raw || raw < low || raw >= high)
            throw Unreadable{};
        return static_cast<Integer>(raw);
    }
    throw Unreadable{};
}

// A field's value as written, by the field's type.
OrderedJson written(bool value)
{
    return value;
}

OrderedJson written(std::int64_t value)
{
    return value;
}

OrderedJson written(std::uint32_t value)
{
    return value;
}

// Whole numbers go out as integers, so 60 is written "60" and not "60.0".
OrderedJson written(double value)
{
    constexpr double limit = 9007199254740992.0; // 2^53: every integer below is exact
    // 0.5 and anything from 2^53 up stay doubles. The finite test comes first because casting an
    // infinity or NaN to an integer is undefined.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < limit)
        return static_cast<std::int64_t>(value);
    return value;
}

OrderedJson written(const QString& value)
{
    return value.toStdString();
}

OrderedJson written(const std::set<LuneFeature>& features)
{
    auto array = OrderedJson::array();
    // A std::set iterates in enum order, so equal sets give the same text whatever order the
    // features were switched on in.
    for (const auto feature : features)
        array.push_back(std::string(rawValue(feature)));
    return array;
}

// A field's value as read, by the field's type.
void read(const Json& value, bool& field)
{
    field = readBool(value);
}

void read(const Json& value, std::int64_t& field)
{
    field = readInteger<std::int64_t>(value);
}

void read(const Json& value, std::uint32_t& field)
{
    field = readInteger<std::uint32_t>(value);
}

void read(const Json& value, double& field)
{
    // Whole numbers are accepted too, since `written` turns 60.0 into 60.
    if (!value.is_number())
        throw Unreadable{};
    field = value.get<double>();
}

void read(const Json& value, QString& field)
{
    if (!value.is_string())
        throw Unreadable{};
    field = QString::fromStdString(value.get<std::string>());
}

void read(const Json& value, std::set<LuneFeature>& field)
{
    if (!value.is_array())
        throw Unreadable{};
    std::set<LuneFeature> features;
    for (const auto& element : value) {
        if (!element.is_string())
            throw Unreadable{};
        // One unknown name fails the whole read instead of being skipped; a repeated name
        // collapses in the set.
        const auto feature = enumFromRawValue<LuneFeature>(element.get<std::string>());
        if (!feature)
            throw Unreadable{};
        features.insert(*feature);
    }
    field = std::move(features);
}

void read(const Json& value, std::optional<bool>& field)
{
    // Reached only when the key is present, so an explicit null is refused; absence is the only
    // way to say unset.
    field = readBool(value);
}

// Writes each key in turn.
struct KeyWriter
{
    OrderedJson& object;

    template <typename Value> void operator()(std::string_view key, const Value& value)
    {
        // An unset optional leaves its key out altogether, which KeyReader turns back into an
        // unset value.
        if constexpr (isOptional<Value>) {
            if (value)
                object[std::string(key)] = written(*value);
        } else {
            object[std::string(key)] = written(value);
        }
    }
};

// Reads each key in turn; the first missing or wrong one fails the whole read.
struct KeyReader
{
    const Json& object;

    template <typename Value> void operator()(std::string_view key, Value& value) const
    {
        // Lookup is by the keys of the fields, so extra keys in the file are ignored, and they are
        // gone once the configuration is encoded again.
        const auto found = object.find(key);
        if (found != object.end())
            read(*found, value);
        else if constexpr (isOptional<Value>)
            value.reset();
        else
            throw Unreadable{};
    }
};

// Whether the file may lack the key `name`: a view may add such a key.
struct OptionalKeyFinder
{
    std::string_view name;
    bool found = false;

    template <typename Value> void operator()(std::string_view key, const Value&)
    {
        // Decided by the field's type, not by whether it holds a value at the moment.
        found = found || (isOptional<Value> && key == name);
    }
};

// A view's value as JSON; nothing for a type no field has.
std::optional<Json> jsonOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Json(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Json(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Json(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Json(value.toDouble());
    case QMetaType::QString:
        return Json(value.toString().toStdString());
    case QMetaType::QStringList: {
        auto array = Json::array();
        for (const auto& element : value.toStringList())
            array.push_back(element.toStdString());
        return array;
    }
    default:
        return std::nullopt;
    }
}

QVariant variantOf(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Tested before the signed case for the same reason as in readInteger. The type follows the
    // JSON text, not the field: a double field holding 60 arrives as qulonglong, one holding 0.5
    // as double.
    if (value.is_number_unsigned())
        return QVariant::fromValue(value.get<qulonglong>());
    if (value.is_number_integer())
        return QVariant::fromValue(value.get<qlonglong>());
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // What remains is an array of strings, the form in which feature sets are written.
    QStringList list;
    for (const auto& element : value)
        list.append(QString::fromStdString(element.get<std::string>()));
    return list;
}

} // namespace

QByteArray LuneUIConfiguration::encoded() const
{
    OrderedJson object = OrderedJson::object();
    KeyWriter writer{object};
    fields(writer, *this);
    // Replace invalid UTF-16 rather than throw: a label is shown, never parsed back as code.
    const auto text = object.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<LuneUIConfiguration> LuneUIConfiguration::decode(const QByteArray& bytes)
{
    // With exceptions switched off, malformed text yields a discarded value, which is not an
    // object and so fails the next test.
    const auto object = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    try {
        LuneUIConfiguration value;
        const KeyReader reader{object};
        fields(reader, value);
        return value;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

QVariantMap LuneUIConfiguration::toVariantMap() const
{
    // Going through the encoded form means unset optionals are missing from the map.
    const auto bytes = encoded();
    const auto object = Json::parse(bytes.constBegin(), bytes.constEnd());
    QVariantMap map;
    for (const auto& [key, field] : object.items())
        map.insert(QString::fromStdString(key), variantOf(field));
    return map;
}

std::optional<LuneUIConfiguration> LuneUIConfiguration::withField(const QString& key,
                                                                  const QVariant& value) const
{
    const auto bytes = encoded();
    auto object = Json::parse(bytes.constBegin(), bytes.constEnd());
    const auto name = key.toStdString();
    const auto field = jsonOf(value);
    OptionalKeyFinder optionalKey{name};
    fields(optionalKey, *this);
    // An unknown key has to be refused here because decode would silently ignore it and return an
    // unchanged configuration as a success. A known optional key passes even while unset and
    // therefore absent from the object.
    if (!field || (!object.contains(name) && !optionalKey.found))
        return std::nullopt;
    object[name] = *field;
    const auto text = object.dump();
    // Decoding does the type check: for an integer field 100.0 is accepted as 100, while 100.5 or
    // a string gives nullopt. An out-of-range number of the right type still gets through.
    return decode(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

bool LuneUIConfiguration::passesLoadChecks() const
{
    bool numbersKept = true;
    const auto check = [&numbersKept](const char* key, const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        // Only int64 and double fields are looked up; a key without a rule passes, and one failure
        // keeps the result false for the remaining fields.
        if constexpr (std::is_same_v<Value, std::int64_t> || std::is_same_v<Value, double>) {
            if (const LuneUISettingRule* rule = luneUISettingRule(key))
                numbersKept = numbersKept && rule->keeps(static_cast<double>(value));
        }
    };
    fields(check, *this);
    const bool knownClock = std::ranges::any_of(luneUIClockChoices, [this](std::string_view choice) {
        return clock == QLatin1StringView(choice.data(), static_cast<qsizetype>(choice.size()));
    });
    // All four conditions must hold, so a configuration with any other version fails even if its
    // values are in range.
    return version == 1 && numbersKept && knownClock && keepsAnEntryPoint();
}

} // namespace ferrolune
