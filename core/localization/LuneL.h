#pragma once

#include "core/localization/LuneLocalizedMessage.h"

#include <QString>
#include <concepts>

namespace ferrolune {

// Renders a message in the interface language.
QString LuneL(const LuneLocalizedMessage& message);

inline QString luneArgument(const QString& value)
{
    return value;
}
inline QString luneArgument(QStringView value)
{
    return value.toString();
}
inline QString luneArgument(const char16_t* value)
{
    return QString::fromUtf16(value);
}
template <std::integral T> QString luneArgument(T value)
{
    return QString::number(value);
}

// LuneL(u"已发现 {0} 个 Agent"_s, count): the template with {n} placeholders and its values.
template <typename... Args> QString LuneL(const QString& key, const Args&... args)
{
    return LuneL(LuneLocalizedMessage{key, QStringList{luneArgument(args)...}});
}

} // namespace ferrolune
