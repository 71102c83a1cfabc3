#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

// Enumerations whose raw value is a fixed name per case: on-disk, command-line and settings text.
// An enumeration E takes part by specializing EnumNames<E> with
// `static constexpr std::array<std::string_view, N> names`, listing the names in the order of its
// cases (which are 0, 1, … N-1). JSON and Qt bindings live beside their users, not here.
namespace ferrolune {

template <typename E> struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires
{
    EnumNames<E>::names;
} &&
    std::is_same_v<typename std::remove_cvref_t<decltype(EnumNames<E>::names)>::value_type, std::string_view>;

// Every case, in declaration order.
template <NamedEnum E> constexpr auto allCases()
{
    constexpr std::size_t count = EnumNames<E>::names.size();
    std::array<E, count> cases{};
    for (std::size_t index = 0; index < count; ++index)
        cases[index] = static_cast<E>(index);
    return cases;
}

template <NamedEnum E> constexpr std::string_view rawValue(E value)
{
    return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// The case whose name equals `text` exactly (case-sensitive); nothing for any other text.
template <NamedEnum E> constexpr std::optional<E> enumFromRawValue(std::string_view text)
{
    for (const E value : allCases<E>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

// Every name is a whole literal, so its view ends at a NUL and can serve as a C string.
template <NamedEnum E> consteval bool namesAreTerminated()
{
    for (const std::string_view name : EnumNames<E>::names) {
        if (name.data()[name.size()] != '\0')
            return false;
    }
    return true;
}

} // namespace ferrolune
