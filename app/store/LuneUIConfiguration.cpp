#include "app/store/LuneUIConfiguration.h"

#include "core/json/JsonText.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace ferrolune {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Whole numbers go out as integers, so 60 is written "60" and not "60.0".
OrderedJson number(double value)
{
    constexpr double limit = 9007199254740992.0; // 2^53: every integer below is exact
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < limit)
        return static_cast<std::int64_t>(value);
    return value;
}

OrderedJson string(const QString& value)
{
    return value.toStdString();
}

// Reading fails as a whole on the first wrong key; the reader catches this.
struct Unreadable
{};

const Json& required(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw Unreadable{};
    return *found;
}

bool readBool(const Json& value)
{
    if (!value.is_boolean())
        throw Unreadable{};
    return value.get<bool>();
}

std::optional<bool> optionalBool(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    return readBool(*found);
}

double readNumber(const Json& value)
{
    if (!value.is_number())
        throw Unreadable{};
    return value.get<double>();
}

// An integer field accepts an exact whole number only: 100 or 100.0, never 100.5.
template <typename Integer> Integer readInteger(const Json& value)
{
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max()))
            throw Unreadable{};
        return static_cast<Integer>(raw);
    }
    if (value.is_number_integer()) {
        const auto raw = value.get<std::int64_t>();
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
        const double high = std::ldexp(1.0, std::numeric_limits<Integer>::digits);
        if (!std::isfinite(raw) || std::trunc(raw) != raw || raw < low || raw >= high)
            throw Unreadable{};
        return static_cast<Integer>(raw);
    }
    throw Unreadable{};
}

QString readString(const Json& value)
{
    if (!value.is_string())
        throw Unreadable{};
    return QString::fromStdString(value.get<std::string>());
}

std::set<LuneFeature> readFeatures(const Json& value)
{
    if (!value.is_array())
        throw Unreadable{};
    std::set<LuneFeature> features;
    for (const auto& element : value) {
        if (!element.is_string())
            throw Unreadable{};
        const auto feature = enumFromRawValue<LuneFeature>(element.get<std::string>());
        if (!feature)
            throw Unreadable{};
        features.insert(*feature);
    }
    return features;
}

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
    if (value.is_number_unsigned())
        return QVariant::fromValue(value.get<qulonglong>());
    if (value.is_number_integer())
        return QVariant::fromValue(value.get<qlonglong>());
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    QStringList list;
    for (const auto& element : value)
        list.append(QString::fromStdString(element.get<std::string>()));
    return list;
}

bool within(double value, double low, double high)
{
    return value >= low && value <= high;
}

} // namespace

QByteArray LuneUIConfiguration::encoded() const
{
    OrderedJson object = OrderedJson::object();
    object["version"] = version;
    if (onboardingCompleted)
        object["onboardingCompleted"] = *onboardingCompleted;
    auto features = OrderedJson::array();
    for (const auto feature : enabled)
        features.push_back(std::string(rawValue(feature)));
    object["enabled"] = std::move(features);
    object["clock"] = string(clock);
    object["sessionLimit"] = sessionLimit;
    object["messageLimit"] = messageLimit;
    object["refreshSeconds"] = number(refreshSeconds);
    object["finishedRetention"] = number(finishedRetention);
    object["notchEnabled"] = notchEnabled;
    object["menuBarEnabled"] = menuBarEnabled;
    object["notchWidth"] = number(notchWidth);
    object["hoverWidth"] = number(hoverWidth);
    object["residentWidth"] = number(residentWidth);
    object["hoverEnabled"] = hoverEnabled;
    object["hoverDelay"] = number(hoverDelay);
    object["animations"] = animations;
    object["showModels"] = showModels;
    object["showResources"] = showResources;
    if (localTokenHistory)
        object["localTokenHistory"] = *localTokenHistory;
    object["glassDepth"] = number(glassDepth);
    object["displayID"] = string(displayID);
    object["quotaInHeader"] = quotaInHeader;
    object["quotaRemaining"] = quotaRemaining;
    object["quotaCountdown"] = quotaCountdown;
    object["shortcutKey"] = shortcutKey;
    object["shortcutModifiers"] = shortcutModifiers;
    object["shortcutLabel"] = string(shortcutLabel);
    // Replace invalid UTF-16 rather than throw: a label is shown, never parsed back as code.
    const auto text = object.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<LuneUIConfiguration> LuneUIConfiguration::decode(const QByteArray& bytes)
{
    const auto object = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    try {
        LuneUIConfiguration value;
        value.version = readInteger<std::int64_t>(required(object, "version"));
        value.onboardingCompleted = optionalBool(object, "onboardingCompleted");
        value.enabled = readFeatures(required(object, "enabled"));
        value.clock = readString(required(object, "clock"));
        value.sessionLimit = readInteger<std::int64_t>(required(object, "sessionLimit"));
        value.messageLimit = readInteger<std::int64_t>(required(object, "messageLimit"));
        value.refreshSeconds = readNumber(required(object, "refreshSeconds"));
        value.finishedRetention = readNumber(required(object, "finishedRetention"));
        value.notchEnabled = readBool(required(object, "notchEnabled"));
        value.menuBarEnabled = readBool(required(object, "menuBarEnabled"));
        value.notchWidth = readNumber(required(object, "notchWidth"));
        value.hoverWidth = readNumber(required(object, "hoverWidth"));
        value.residentWidth = readNumber(required(object, "residentWidth"));
        value.hoverEnabled = readBool(required(object, "hoverEnabled"));
        value.hoverDelay = readNumber(required(object, "hoverDelay"));
        value.animations = readBool(required(object, "animations"));
        value.showModels = readBool(required(object, "showModels"));
        value.showResources = readBool(required(object, "showResources"));
        value.localTokenHistory = optionalBool(object, "localTokenHistory");
        value.glassDepth = readNumber(required(object, "glassDepth"));
        value.displayID = readString(required(object, "displayID"));
        value.quotaInHeader = readBool(required(object, "quotaInHeader"));
        value.quotaRemaining = readBool(required(object, "quotaRemaining"));
        value.quotaCountdown = readBool(required(object, "quotaCountdown"));
        value.shortcutKey = readInteger<std::uint32_t>(required(object, "shortcutKey"));
        value.shortcutModifiers = readInteger<std::uint32_t>(required(object, "shortcutModifiers"));
        value.shortcutLabel = readString(required(object, "shortcutLabel"));
        return value;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

QVariantMap LuneUIConfiguration::toVariantMap() const
{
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
    const bool optionalField = name == "onboardingCompleted" || name == "localTokenHistory";
    if (!field || (!object.contains(name) && !optionalField))
        return std::nullopt;
    object[name] = *field;
    const auto text = object.dump();
    return decode(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

bool LuneUIConfiguration::passesLoadChecks() const
{
    const bool knownClock = clock == u"auto" || clock == u"12" || clock == u"24";
    const bool knownRetention = finishedRetention == -1 || finishedRetention == 0 ||
                                finishedRetention == 3600 || finishedRetention == 86400;
    return version == 1 && sessionLimit >= 10 && sessionLimit <= 500 && messageLimit >= 1000 &&
           messageLimit <= 100000 && within(refreshSeconds, 30, 600) && within(notchWidth, 600, 1100) &&
           within(hoverWidth, 600, 1000) && within(residentWidth, 260, 420) && within(glassDepth, 0, 1) &&
           within(hoverDelay, 0, 2) && knownClock && knownRetention && keepsAnEntryPoint();
}

} // namespace ferrolune
