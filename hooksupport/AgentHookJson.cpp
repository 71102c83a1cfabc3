/*
 * Turns untrusted text into a JSON object, reads typed fields out of it and writes values back as
 * text. Parsing throws the failure its caller chose, while the field readers throw invalidState
 * and encoding throws invalidInput. The typed readers go through required, so a missing key and a
 * null end the same way. The nlohmann exceptions from parsing and dumping are turned into
 * AgentHookFailure here.
 */
#include "hooksupport/AgentHookJson.h"

#include <cmath>
#include <limits>

namespace ferrolune::AgentHookJson {

namespace {
[[noreturn]] void fail(AgentHookFailure::Case failure = AgentHookFailure::Case::invalidState)
{
    throw AgentHookFailure(failure);
}

// Needed because nlohmann writes NaN and infinity as null without an error. Descends into arrays
// and objects, and stops at the first bad number.
bool allNumbersFinite(const nlohmann::json& value)
{
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& child : value) {
            if (!allNumbersFinite(child))
                return false;
        }
    }
    return true;
}
} // namespace

nlohmann::json parseObject(std::string_view bytes, AgentHookFailure::Case failure)
{
    // nlohmann stops reading at a NUL byte, which would let anything after one through.
    // JSON has no place for a raw NUL, so its presence alone makes the text invalid.
    if (bytes.find('\0') != std::string_view::npos)
        fail(failure);
    nlohmann::json value;
    try {
        // The last two arguments turn exceptions on and leave comments as errors. Text after the
        // first value is an error as well.
        value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
    } catch (const nlohmann::json::exception&) {
        // Includes numbers too large for a double, which are not a parse error to nlohmann.
        fail(failure);
    }
    if (!value.is_object())
        fail(failure);
    return value;
}

std::optional<double> finiteNumber(const nlohmann::json& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// The reference points into the object, which must outlive it.
const nlohmann::json& required(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        fail();
    return *found;
}

std::string requiredString(const nlohmann::json& object, const char* key)
{
    const auto& value = required(object, key);
    if (!value.is_string())
        fail();
    return value.get<std::string>();
}

bool requiredBool(const nlohmann::json& object, const char* key)
{
    const auto& value = required(object, key);
    if (!value.is_boolean())
        fail();
    return value.get<bool>();
}

std::int64_t requiredInteger(const nlohmann::json& object, const char* key)
{
    const auto& value = required(object, key);
    // nlohmann's is_number_integer is also true for unsigned values, so those are kept out here
    // and range-checked below. A parsed 7 is stored as unsigned, a parsed -7 as signed.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail();
        return static_cast<std::int64_t>(number);
    }
    // A fraction-free floating point number (1.0) is an integer as well; 2^63 is the first out of range.
    const auto number = finiteNumber(value);
    // 1e3 gives 1000 and 1.5 fails. The lower bound is inclusive because -2^63 fits an int64
    // exactly. The checks must precede the cast, which is undefined for values out of range.
    if (!number || std::trunc(*number) != *number || *number < -0x1p63 || *number >= 0x1p63)
        fail();
    return static_cast<std::int64_t>(*number);
}

double requiredNumber(const nlohmann::json& object, const char* key)
{
    const auto number = finiteNumber(required(object, key));
    if (!number)
        fail();
    return *number;
}

std::optional<std::string> optionalString(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        fail();
    return found->get<std::string>();
}

// An absent value leaves the object untouched, including a value already stored under the key.
void setOptional(nlohmann::json& object, const char* key, const std::optional<std::string>& value)
{
    if (value)
        object[key] = *value;
}

std::string encode(const nlohmann::json& value)
{
    if (!allNumbersFinite(value))
        fail(AgentHookFailure::Case::invalidInput);
    try {
        // Throws on text that is not valid UTF-8, which becomes invalidInput below.
        return value.dump();
    } catch (const nlohmann::json::exception&) {
        fail(AgentHookFailure::Case::invalidInput);
    }
}

} // namespace ferrolune::AgentHookJson
