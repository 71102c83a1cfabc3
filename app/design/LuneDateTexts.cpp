/*
 * Turns instants into display texts: absolute dates and clock times through a locale and a
 * pattern, and distances between two instants through localized messages with a whole count.
 * dateTime() builds on clock(), so both follow the same clock setting. The distance texts pick
 * their unit by comparing seconds against fixed limits, tested in ascending order.
 */
#include "app/design/LuneDateTexts.h"

#include "core/localization/LuneL.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace ferrolune::LuneDateTexts {

namespace {

QDateTime localDateTime(Instant date)
{
    // Rounding keeps an instant stored a hair below a full minute from showing the minute before.
    const auto milliseconds = std::llround(unixFromInstant(date) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(milliseconds);
}

bool isEnglish(LuneLanguage language)
{
    return language == LuneLanguage::english;
}

QLocale localeOf(LuneLanguage language)
{
    return isEnglish(language) ? QLocale(QLocale::English, QLocale::UnitedStates)
                               : QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

// A whole count as the message's integer argument; `nullopt` when it does not fit 64 bits.
std::optional<std::int64_t> wholeCount(double value)
{
    // 2^63 is the first double beyond the range.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return std::nullopt;
    // The cast drops the fraction, so 1.98 becomes 1; callers that round up apply ceil first.
    return static_cast<std::int64_t>(value);
}

} // namespace

QString dateTime(Instant date, const QString& clockSetting, LuneLanguage language)
{
    const auto moment = localDateTime(date);
    const auto pattern = isEnglish(language) ? u"MMM d, yyyy"_s : u"yyyy年M月d日"_s;
    return localeOf(language).toString(moment.date(), pattern) + u' ' + clock(date, clockSetting, language);
}

QString clock(Instant date, const QString& clockSetting, LuneLanguage language)
{
    QString pattern;
    if (clockSetting == u"12")
        pattern = isEnglish(language) ? u"h:mm AP"_s : u"AP h:mm"_s;
    else if (clockSetting == u"24")
        pattern = u"HH:mm"_s;
    else if (clockSetting == u"auto")
        pattern = isEnglish(language) ? u"h:mm AP"_s : u"HH:mm"_s;
    else
        return {};
    return localeOf(language).toString(localDateTime(date).time(), pattern);
}

QString quotaResetCountdown(Instant reset, Instant now)
{
    const double interval = reset - now;
    // Written as a negation so that NaN also ends here, along with a reset that is due or past.
    if (!(interval > 0))
        return LuneL(u"等待重置时间更新"_s);
    if (interval < 3600)
        return LuneL(u"1 小时内重置"_s);
    // 5400 seconds is 1.5 hours and shows as 2; exactly 3600 shows as 1.
    const auto hours = wholeCount(std::ceil(interval / 3600));
    if (!hours)
        return LuneL(u"重置时间过远，暂无法显示"_s);
    return LuneL(u"{0} 小时后重置"_s, *hours);
}

QString relativeTime(Instant date, Instant now)
{
    // Zero, negative and NaN times count as unset.
    if (!(unixFromInstant(date) > 0))
        return LuneL(u"时间未知"_s);
    const double elapsed = now - date;
    // Counts beyond 64 bits are clamped; such dates are absurd anyway.
    const auto count = [](double value) {
        return wholeCount(value).value_or(value > 0 ? INT64_MAX : INT64_MIN);
    };
    // Future times are given in hours only, rounded up: 61 seconds ahead reads as 1 hour. Up to 60
    // seconds ahead falls through to "just now".
    if (elapsed < -60)
        return LuneL(u"{0} 小时后"_s, count(std::ceil(-elapsed / 3600)));
    if (elapsed < 60)
        return LuneL(u"刚刚"_s);
    // From here counts round down: 119 seconds is 1 minute, 86399 is 23 hours.
    if (elapsed < 3600)
        return LuneL(u"{0} 分钟前"_s, count(elapsed / 60));
    if (elapsed < 86400)
        return LuneL(u"{0} 小时前"_s, count(elapsed / 3600));
    return LuneL(u"{0} 天前"_s, count(elapsed / 86400));
}

} // namespace ferrolune::LuneDateTexts
