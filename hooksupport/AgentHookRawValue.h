#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <type_traits>

namespace ferrolune {

// The raw value of every case of an enumeration, in declaration order; each enumeration
// of the hook vocabulary specialises it. Raw values are on-disk and command-line text.
template <typename E> struct RawValueNames;

template <typename E>
concept RawValueEnum = std::is_enum_v<E> && requires
{
    RawValueNames<E>::names;
};

// Every case, in declaration order.
template <RawValueEnum E> constexpr auto allCases()
{
    constexpr std::size_t count = RawValueNames<E>::names.size();
    std::array<E, count> cases{};
    for (std::size_t index = 0; index < count; ++index)
        cases[index] = static_cast<E>(index);
    return cases;
}

// The case's raw value (its name).
template <RawValueEnum E> constexpr std::string_view rawValue(E value)
{
    return RawValueNames<E>::names[static_cast<std::size_t>(value)];
}

// The case whose raw value is exactly `text` (case-sensitive), if any.
template <RawValueEnum E> constexpr std::optional<E> fromRawValue(std::string_view text)
{
    for (const E value : allCases<E>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

// Found by nlohmann's serializer: the vocabulary is coded in JSON as its raw values.
template <RawValueEnum E> void to_json(nlohmann::json& json, E value)
{
    json = rawValue(value);
}

// Throws AgentHookFailure(invalidState): a record holds a value that is not a raw value.
[[noreturn]] void throwUndecodableRawValue();

// Found by nlohmann's serializer; anything but one of the raw value strings fails.
template <RawValueEnum E> void from_json(const nlohmann::json& json, E& value)
{
    const auto* text = json.get_ptr<const nlohmann::json::string_t*>();
    const auto decoded = text ? fromRawValue<E>(*text) : std::nullopt;
    if (!decoded)
        throwUndecodableRawValue();
    value = *decoded;
}

} // namespace ferrolune
