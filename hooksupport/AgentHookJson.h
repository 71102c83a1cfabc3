#pragma once

#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/EnumNames.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Reading and writing the JSON records of the hook pipeline: strict parsing, typed fields,
// compact output with sorted keys.
namespace ferrolune::AgentHookJson {

// The whole of `bytes` as one JSON object (no comments, nothing after it);
// anything else throws AgentHookFailure(failure).
nlohmann::json parseObject(std::string_view bytes, AgentHookFailure::Case failure);

// A JSON number, integer or fractional, as a finite double; Booleans and everything else give nothing.
std::optional<double> finiteNumber(const nlohmann::json& value);

// The value of a record's field. A missing key, a null or a wrong type throws
// AgentHookFailure(invalidState).
const nlohmann::json& required(const nlohmann::json& object, const char* key);
std::string requiredString(const nlohmann::json& object, const char* key);
bool requiredBool(const nlohmann::json& object, const char* key);
std::int64_t requiredInteger(const nlohmann::json& object, const char* key);
double requiredNumber(const nlohmann::json& object, const char* key);

// An optional string field: a missing key or a null is absent, another type throws as above.
std::optional<std::string> optionalString(const nlohmann::json& object, const char* key);

// Writes `key` only when the value is present.
void setOptional(nlohmann::json& object, const char* key, const std::optional<std::string>& value);

// Compact text with sorted keys. A number that is not finite or text that is not UTF-8
// cannot be read back, so it throws AgentHookFailure(invalidInput) instead of being written.
std::string encode(const nlohmann::json& value);

} // namespace ferrolune::AgentHookJson

namespace ferrolune {

// Found by nlohmann's serializer: a named enumeration is coded in JSON as its raw value.
template <NamedEnum E> void to_json(nlohmann::json& json, E value)
{
    json = rawValue(value);
}

// Found by nlohmann's serializer; anything but one of the raw value strings throws
// AgentHookFailure(invalidState), as for any other undecodable field of a record.
template <NamedEnum E> void from_json(const nlohmann::json& json, E& value)
{
    const auto* text = json.get_ptr<const nlohmann::json::string_t*>();
    const auto decoded = text ? enumFromRawValue<E>(*text) : std::nullopt;
    if (!decoded)
        throw AgentHookFailure(AgentHookFailure::Case::invalidState);
    value = *decoded;
}

} // namespace ferrolune
