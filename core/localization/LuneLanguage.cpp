/*
 * Gives the language picker its labels and turns the user's choice into a language to show.
 */
#include "core/localization/LuneLanguage.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString nativeName(LuneLanguage language)
{
    switch (language) {
    case LuneLanguage::system:
        return u"跟随系统 / System"_s;
    case LuneLanguage::simplifiedChinese:
        return u"简体中文"_s;
    case LuneLanguage::english:
        return u"English"_s;
    }
    return {};
}

LuneLanguage resolved(LuneLanguage language, const QStringList& preferredLanguages)
{
    if (language != LuneLanguage::system)
        return language;
    if (preferredLanguages.isEmpty())
        return LuneLanguage::english;
    // Only the first entry counts: zh-Hant-TW gives Simplified Chinese, while fr-FR followed by
    // zh-CN gives English.
    return preferredLanguages.first().toLower().startsWith(u"zh"_s) ? LuneLanguage::simplifiedChinese
                                                                    : LuneLanguage::english;
}

} // namespace ferrolune
