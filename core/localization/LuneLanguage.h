#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace ferrolune {

// The interface language the user picks: follow the system, or one of the two languages.
enum class LuneLanguage
{
    system,
    simplifiedChinese,
    english
};

// In the order the language picker shows them.
inline constexpr std::array<LuneLanguage, 3> allLuneLanguages{
    LuneLanguage::system, LuneLanguage::simplifiedChinese, LuneLanguage::english};

// "system", "zh-Hans" or "en": the value kept in the settings.
QString rawValue(LuneLanguage language);
std::optional<LuneLanguage> luneLanguageFromRawValue(const QString& raw);
// The picker's label, shown as written in every interface language.
QString nativeName(LuneLanguage language);
// `system` follows the first preferred language: Chinese of any script or region
// means Simplified Chinese, anything else (or nothing) English.
LuneLanguage resolved(LuneLanguage language, const QStringList& preferredLanguages);

} // namespace ferrolune
