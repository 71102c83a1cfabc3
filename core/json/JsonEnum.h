#pragma once

#include "core/json/JsonCoding.h"
#include "hooksupport/EnumNames.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Core's bindings of the named enumerations (hooksupport/EnumNames.h): their names as Qt text,
// and their JSON form, the case name matched exactly.
namespace ferrolune {

// The case name as Qt text.
template <NamedEnum E> QString rawValueString(E value)
{
    const std::string_view name = rawValue(value);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The case whose name equals `text` exactly; nothing for any other text.
template <NamedEnum E> std::optional<E> enumFromRawValue(QStringView text)
{
    for (const E value : allCases<E>()) {
        const std::string_view name = rawValue(value);
        if (QLatin1StringView(name.data(), static_cast<qsizetype>(name.size())) == text)
            return value;
    }
    return std::nullopt;
}

template <NamedEnum E> struct JsonCoding<E>
{
    static E decode(const Json& value)
    {
        const auto* text = value.get_ptr<const std::string*>();
        if (!text)
            throw JsonDecodeError(JsonDecodeError::Kind::wrongType);
        const auto found = enumFromRawValue<E>(std::string_view(*text));
        if (!found)
            throw JsonDecodeError(JsonDecodeError::Kind::unknownCase);
        return *found;
    }

    static Json encode(E value) { return std::string(rawValue(value)); }
};

// TODO(foundations): the readers under core/sessions still name their cases in UTF-16
// (`std::array<std::u16string_view, N> names`); what follows keeps them working until they use
// the shared table, and goes with them.
template <typename E>
concept Utf16NamedEnum = std::is_enum_v<E> && requires
{
    EnumNames<E>::names;
} && std::is_same_v<typename std::remove_cvref_t<decltype(EnumNames<E>::names)>::value_type,
                    std::u16string_view>;

template <Utf16NamedEnum E> std::optional<E> enumFromRawValue(QStringView text)
{
    const auto& names = EnumNames<E>::names;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (QStringView(names[index].data(), static_cast<qsizetype>(names[index].size())) == text)
            return static_cast<E>(index);
    }
    return std::nullopt;
}

template <Utf16NamedEnum E> QList<E> allEnumCases()
{
    QList<E> result;
    for (std::size_t index = 0; index < EnumNames<E>::names.size(); ++index)
        result.append(static_cast<E>(index));
    return result;
}

template <Utf16NamedEnum E> struct JsonCoding<E>
{
    static E decode(const Json& value)
    {
        const auto found = enumFromRawValue<E>(JsonCoding<QString>::decode(value));
        if (!found)
            throw JsonDecodeError(JsonDecodeError::Kind::unknownCase);
        return *found;
    }

    static Json encode(E value)
    {
        const auto name = EnumNames<E>::names.at(static_cast<std::size_t>(value));
        return JsonCoding<QString>::encode(
            QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
    }
};

} // namespace ferrolune
