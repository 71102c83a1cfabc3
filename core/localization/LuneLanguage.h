#pragma once

#include "hooksupport/EnumNames.h"

#include <QString>
#include <QStringList>
#include <array>

namespace ferrolune {

// The interface language the user picks: follow the system, or one of the two languages.
enum class LuneLanguage
{
    system,
    simplifiedChinese,
    english
};

// The raw value kept in the settings.
template <> struct EnumNames<LuneLanguage>
{
    static constexpr std::array<std::string_view, 3> names{"system", "zh-Hans", "en"};
};

// In the order the language picker shows them.
inline constexpr auto allLuneLanguages = allCases<LuneLanguage>();

// The picker's label, shown as written in every interface language.
QString nativeName(LuneLanguage language);
// `system` follows the first preferred language: Chinese of any script or region
// means Simplified Chinese, anything else (or nothing) English.
LuneLanguage resolved(LuneLanguage language, const QStringList& preferredLanguages);

} // namespace ferrolune
