/*
 * Forwards text requests from QML to the localization, date, settings and provider code, and keeps
 * no state of its own. The functions that take a locale name turn it into a language first.
 */
#include "app/design/LuneTexts.h"

#include "app/design/LuneAppSettings.h"
#include "app/design/LuneDateTexts.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentProvider.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

LuneLanguage languageOf(const QString& localeName)
{
    // Any name other than exactly "en_US" selects simplified Chinese, "en_GB" included.
    return localeName == u"en_US"_s ? LuneLanguage::english : LuneLanguage::simplifiedChinese;
}

} // namespace

QString LuneTexts::localized(const QString& key, const QString& localeName)
{
    // A QML binding that reads a locale property to pass it here is evaluated again when that
    // property notifies, which is how a shown text follows a language switch.
    return LuneLocalization::shared().render({key, {}}, languageOf(localeName));
}

QString LuneTexts::display(const QString& text, const QString& localeName)
{
    return LuneLocalization::shared().display(text, languageOf(localeName));
}

QString LuneTexts::relativeTime(double date, double now)
{
    // The caller supplies `now`, so a binding on a changing time value refreshes the text.
    return LuneDateTexts::relativeTime(date, now);
}

QString LuneTexts::quotaResetCountdown(double reset, double now)
{
    return LuneDateTexts::quotaResetCountdown(reset, now);
}

QString LuneTexts::dateTime(double date)
{
    return LuneAppSettings::shared().dateTimeText(date);
}

QString LuneTexts::clock(double date)
{
    return LuneAppSettings::shared().clockText(date);
}

QString LuneTexts::providerName(const QString& provider)
{
    return AgentProvider(provider).name();
}

QString LuneTexts::missingIconHelp(const QString& provider)
{
    // Only the suffix is translated; the name stays the agent's own.
    return providerName(provider) + LuneL(u" · 图标暂缺"_s);
}

} // namespace ferrolune
