#include "core/localization/LuneLanguage.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

struct LanguageNames
{
    LuneLanguage language;
    const char16_t* raw;
    const char16_t* native;
};

constexpr LanguageNames names[] = {
    {LuneLanguage::system, u"system", u"跟随系统 / System"},
    {LuneLanguage::simplifiedChinese, u"zh-Hans", u"简体中文"},
    {LuneLanguage::english, u"en", u"English"},
};

const LanguageNames& namesOf(LuneLanguage language)
{
    for (const auto& entry : names) {
        if (entry.language == language)
            return entry;
    }
    return names[0];
}

} // namespace

QString rawValue(LuneLanguage language)
{
    return QString::fromUtf16(namesOf(language).raw);
}

std::optional<LuneLanguage> luneLanguageFromRawValue(const QString& raw)
{
    for (const auto& entry : names) {
        if (raw == QStringView(entry.raw))
            return entry.language;
    }
    return std::nullopt;
}

QString nativeName(LuneLanguage language)
{
    return QString::fromUtf16(namesOf(language).native);
}

LuneLanguage resolved(LuneLanguage language, const QStringList& preferredLanguages)
{
    if (language != LuneLanguage::system)
        return language;
    if (preferredLanguages.isEmpty())
        return LuneLanguage::english;
    return preferredLanguages.first().toLower().startsWith(u"zh"_s) ? LuneLanguage::simplifiedChinese
                                                                    : LuneLanguage::english;
}

} // namespace ferrolune
