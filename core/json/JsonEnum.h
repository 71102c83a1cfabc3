#pragma once

#include "core/json/JsonCoding.h"

#include <QString>
#include <optional>
#include <string_view>
#include <type_traits>

// Enumerations whose raw value is the case name. An enumeration E takes part by
// specializing EnumNames<E> with `static constexpr std::array<std::u16string_view, N> names`,
// listing the case names in the order of its cases (which are 0, 1, … N-1).
namespace ferrolune {

template <typename E> struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires
{
    EnumNames<E>::names;
};

template <NamedEnum E> QString rawValue(E value)
{
    const auto name = EnumNames<E>::names.at(static_cast<std::size_t>(value));
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

// The case whose name equals `text` exactly; nothing for any other text.
template <NamedEnum E> std::optional<E> enumFromRawValue(QStringView text)
{
    const auto& names = EnumNames<E>::names;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (QStringView(names[index].data(), static_cast<qsizetype>(names[index].size())) == text)
            return static_cast<E>(index);
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <NamedEnum E> QList<E> allEnumCases()
{
    QList<E> result;
    for (std::size_t index = 0; index < EnumNames<E>::names.size(); ++index)
        result.append(static_cast<E>(index));
    return result;
}

template <NamedEnum E> struct JsonCoding<E>
{
    static E decode(const Json& value)
    {
        const auto found = enumFromRawValue<E>(JsonCoding<QString>::decode(value));
        if (!found)
            throw JsonDecodeError(JsonDecodeError::Kind::unknownCase);
        return *found;
    }

    static Json encode(E value) { return JsonCoding<QString>::encode(rawValue(value)); }
};

} // namespace ferrolune
