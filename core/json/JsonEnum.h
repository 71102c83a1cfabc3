#pragma once

#include "core/json/JsonCoding.h"
#include "hooksupport/EnumNames.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <string_view>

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

} // namespace ferrolune
