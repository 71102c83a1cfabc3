#pragma once

// The scanner's reading of a text set against parseJson's, shared by the scanner's tests
// and its fuzz target.
#include "core/json/JsonAccept.h"
#include "core/json/JsonCoding.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonLineScanner.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolune {

inline JsonKind jsonKindOf(const Json& value)
{
    if (value.is_object())
        return JsonKind::object;
    if (value.is_array())
        return JsonKind::array;
    if (value.is_string())
        return JsonKind::string;
    if (value.is_boolean())
        return JsonKind::boolean;
    return value.is_null() ? JsonKind::null : JsonKind::number;
}

inline const Json* jsonFieldAt(const Json& document, const JsonFieldPath& path)
{
    const Json* value = &document;
    for (const std::string& key : path) {
        if (!value->is_object())
            return nullptr;
        const auto member = value->find(key);
        if (member == value->end())
            return nullptr;
        value = &*member;
    }
    return value;
}

// What the field's scanned value gets wrong, or nothing.
inline std::optional<std::string> fieldDisagreement(const JsonLineScanner& scanner, std::size_t field,
                                                    const Json* value)
{
    if (scanner.kind(field) != (value ? std::optional(jsonKindOf(*value)) : std::nullopt))
        return "kind";
    if (!value)
        return std::nullopt;
    if (value->is_string() && scanner.string(field) != value->get_ref<const std::string&>())
        return "string";
    if (value->is_boolean() && scanner.boolean(field) != value->get<bool>())
        return "boolean";
    if (jsonKindOf(*value) == JsonKind::number) {
        // Bit for bit, so that the sign of a zero counts.
        if (std::bit_cast<std::uint64_t>(*scanner.number(field)) !=
            std::bit_cast<std::uint64_t>(decodeJson<double>(*value)))
            return "number";
        if (parseJson(*scanner.numberText(field)) != *value)
            return "number text";
        if (const auto whole = scanner.integer(field);
            whole && static_cast<double>(*whole) != decodeJson<double>(*value))
            return "integer";
    }
    return std::nullopt;
}

// Where the scanner (and tryParseJson) read `text` otherwise than parseJson, or nothing.
inline std::optional<std::string>
scanDisagreement(JsonLineScanner& scanner, const std::vector<JsonFieldPath>& fields, std::string_view text)
{
    std::optional<Json> document;
    try {
        document = parseJson(text);
    } catch (const JsonDecodeError&) {
    }
    if (tryParseJson(text) != document)
        return "tryParseJson";
    // Read from a copy, then where it lies, before bytes that would change its reading were they
    // taken as part of it.
    std::string padded(text);
    for (std::size_t at = 0; at < JsonLineScanner::padding; ++at)
        padded += "}]\"1\\ ,:"[at % 8];
    for (const bool inPlace : {false, true}) {
        const std::string where = inPlace ? " in place" : "";
        const auto root =
            inPlace ? scanner.scan(std::string_view(padded).substr(0, text.size()), JsonLineScanner::padding)
                    : scanner.scan(text);
        if (root.has_value() != document.has_value())
            return (document ? "scanner refuses what parseJson accepts"
                             : "scanner accepts what parseJson refuses") +
                   where;
        if (document && *root != jsonKindOf(*document))
            return "root kind" + where;
        for (std::size_t field = 0; field < fields.size(); ++field) {
            const Json* value = document ? jsonFieldAt(*document, fields[field]) : nullptr;
            if (const auto fault = fieldDisagreement(scanner, field, value)) {
                std::string path;
                for (const std::string& key : fields[field])
                    path += "/" + key;
                return *fault + " of " + path + where;
            }
        }
    }
    return std::nullopt;
}

} // namespace ferrolune
